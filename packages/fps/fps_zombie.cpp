/*
 * Drives one zombie that closes in on the player, bites within attackRange and falls when its hit
 * points run out. Each frame settles on one case: dead, no player, in reach, or still walking,
 * with distance measured on the level. The blow that brings the hit points to 0 reports the kill
 * and lays the body down once, while on_frame goes on reporting a dead enemy every frame after
 * that.
 */
#include "packages/fps/fps_zombie.h"

#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "packages/fps/enemy_threat.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/match_calls.h"

namespace fps {

using namespace engine;

void FpsZombie::on_start() {
    // The level's values must be in place before the call below, which is handed the speed.
    if (const EnemyThreat* t = level_threat()) {
        attackDamage = t->biteDamage;
        speed = t->zombieSpeed;
    }
    find_player_and_agent(speed);
}

void FpsZombie::on_frame() {
    show_motion();
    if (hitPoints <= 0) {
        call_enemy_dead(engine());
        return;
    }
    if (player_ == nullptr) return;
    const vec3 me = game_object().position();
    const vec3 target = player_->position();
    vec3 flat = target - me;
    flat.y = 0.f;
    const float distance = glm::length(flat);
    if (distance <= attackRange) {
        stand_facing(me, flat);
        if (player_body_ != nullptr && !player_body_->dead() && attack_due(attackInterval))
            player_body_->take_damage(attackDamage, me);
        return;
    }
    if (agent_ != nullptr) {
        walk_to(target, repathInterval);
    } else if (distance > 1e-3f) {
        const vec3 dir = flat / distance;
        // The step is capped so that a long frame cannot carry it through the player: at distance
        // 2.5 with attackRange 2 it moves at most 1.5 and stops 1 away.
        game_object().translate(dir * std::min(speed * time().frame_time(), distance - attackRange * 0.5f));
        game_object().look_at(me + flat);
    }
}

void FpsZombie::apply_damage(const Hit& hit) {
    // Read before the damage, so that only the finishing blow is reported as a kill and not hits
    // on the corpse.
    const bool was_alive = !dead();
    take_damage(hit.damage);
    if (hit.by_player) framework(engine()).report_hit(false, was_alive && dead(), "Zombie");
}

void FpsZombie::take_damage(int amount) {
    const int before = hitPoints;
    hitPoints = engine::saturating_sub(hitPoints, amount);
    if (amount > 0) show_hit();
    if (before > 0 && hitPoints <= 0) {
        call_enemy_killed(engine());
        fall();
    }
}

void FpsZombie::fall() {
    if (fallen_) return;
    fallen_ = true;
    if (deathSound) play_clip_at_point(engine(), deathSound, game_object().position(), 1.f);
    lie_down(corpseSeconds);
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsZombie, "FpsZombie") {
    using Z = fps::FpsZombie;
    t.field("hitPoints", &Z::hitPoints);
    t.field("speed", &Z::speed);
    t.field("attackRange", &Z::attackRange);
    t.field("attackDamage", &Z::attackDamage);
    t.field("attackInterval", &Z::attackInterval);
    t.field("corpseSeconds", &Z::corpseSeconds);
    t.field("repathInterval", &Z::repathInterval);
    t.field("deathSound", &Z::deathSound);
    t.operation("Damage", &Z::Damage);
}
