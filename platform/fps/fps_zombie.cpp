/*
 * Runs a melee enemy that chases the player. While enabled it is registered as a target with the
 * framework; each frame it either attacks within reach or closes in, through its navigation agent
 * or in a straight line without one. The hit that takes its last hit points reports the kill and
 * lays it down, and from then on each frame reports it dead until the object is destroyed.
 */
#include "platform/fps/fps_zombie.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/fps/fps_framework.h"
#include "platform/fps/fps_player.h"
#include "platform/fps/match_calls.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace fps {

using namespace engine;

void FpsZombie::on_enabled() { framework(engine()).add_target(*this); }
void FpsZombie::on_disabled() { framework(engine()).remove_target(*this); }

void FpsZombie::on_start() {
    // The player is looked up once, here; without one, on_frame() handles nothing but death.
    if (GameObject* p = engine().find_with_tag("Player")) {
        player_ = *p;
        player_body_ = p->get_component<FpsPlayer>();
    }
    agent_ = game_object().get_component<NavMeshAgent>();
    if (agent_ != nullptr) agent_->speed = speed;
}

void FpsZombie::on_frame() {
    if (hitPoints <= 0) {
        call_enemy_dead();
        return;
    }
    if (player_ == nullptr) return;
    const vec3 me = game_object().position();
    const vec3 target = player_->position();
    vec3 flat = target - me;
    // Reach is measured on the ground plane, so a difference in height does not count.
    flat.y = 0.f;
    const float distance = glm::length(flat);
    const double now = time().game_time();
    if (distance <= attackRange) {
        if (agent_ != nullptr) agent_->isStopped = true;
        // When both stand on the same spot there is no direction to face.
        if (distance > 1e-3f) game_object().look_at(me + flat);
        if (now >= next_attack_ && player_body_ != nullptr && !player_body_->dead()) {
            // Timed in game time, so a stopped clock also stops the attacks. With an interval of
            // 1, a hit at 10.3 allows the next at 11.3.
            next_attack_ = now + attackInterval;
            player_body_->take_damage(attackDamage);
        }
        return;
    }
    if (agent_ != nullptr) {
        agent_->isStopped = false;
        if (now >= next_path_) {
            // New paths are requested at most once per repathInterval, not each frame.
            next_path_ = now + repathInterval;
            agent_->set_destination(target);
        }
    } else if (distance > 1e-3f) {
        const vec3 dir = flat / distance;
        // The cap keeps a long frame from overshooting: at distance 3 with attackRange 2, the step
        // is at most 2 and ends 1 from the player, inside the range.
        game_object().translate(dir * std::min(speed * time().frame_time(), distance - attackRange * 0.5f));
        game_object().look_at(me + flat);
    }
}

void FpsZombie::apply_damage(const Hit& hit) { take_damage(hit.damage); }

void FpsZombie::take_damage(int amount) {
    const int before = hitPoints;
    hitPoints -= amount;
    // Only the hit that crosses zero counts as the kill: 10 minus 25 reports it, while another hit
    // at -15 does not.
    if (before > 0 && hitPoints <= 0) {
        call_enemy_killed();
        fall();
    }
}

void FpsZombie::fall() {
    if (fallen_) return;
    fallen_ = true;
    if (agent_ != nullptr) agent_->set_enabled(false);
    // Lie on the back; the body no longer catches shots.
    game_object().rotate({-90.f, 0.f, 0.f});
    for (Collider* c : game_object().get_components_in_children<Collider>()) c->set_enabled(false);
    engine().destroy(game_object(), corpseSeconds);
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
    t.operation("Damage", &Z::Damage);
}
