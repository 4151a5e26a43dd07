/*
 * Runs an NPC from waiting, through chase and attack, to death. Hits and sight both set `alerted`
 * and the place to walk to; on_frame then either fights a visible player in range or walks to that
 * place. apply_damage only lowers health and reports the hit, and the next on_frame that finds
 * health at 0 or below makes the match calls and starts the death. The two kinds share all of this
 * and differ through shoots().
 */
#include "packages/inventory/npc_enemy.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "packages/fps/enemy_threat.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/match_calls.h"
#include "packages/inventory/sight.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics_world.h"

namespace inventory {

using namespace engine;

namespace {
constexpr float eye_height = 1.5f;
constexpr float repath_seconds = 0.3f;
} // namespace

void NpcEnemy::on_start() {
    for (Component* c : game_object().get_components_in_children<Component>(true))
        if (auto* s = dynamic_cast<Sight*>(c)) {
            sight_ = s;
            // The raw sight_ pointer cannot tell that its component was destroyed; this reference
            // to the same component can, so on_frame tests it before using sight_.
            sight_owner_ = *c;
            break;
        }
    if (const fps::EnemyThreat* t = level_threat()) {
        if (shoots()) {
            attackDamage = t->shooterDamage;
            accuracy = t->shooterAccuracy;
            attackRange = t->shooterRange;
            reactionTime = t->reactionTime;
        } else {
            attackDamage = t->biteDamage;
            speed = t->zombieSpeed;
        }
    }
    // Comes after the level's threat values are in, so a zombie passes on the level's speed and
    // not the scene's.
    find_player_and_agent(speed);
    if (attackSound || deathSound) {
        voice_ = game_object().get_component<AudioSource>();
        if (voice_ == nullptr) {
            AudioSource* s = game_object().add_component<AudioSource>();
            s->playOnAwake = false;
            s->spatialBlend = 1.f;
            s->maxDistance = 60.f;
            voice_ = s;
        }
    }
}

void NpcEnemy::apply_damage(const fps::Hit& hit) {
    if (dying_) return;
    // Several hits can land before on_frame handles the death, and only one may count as the kill:
    // at health 10, two hits of 15 give -5 and then -20, and the second finds was_alive false.
    const bool was_alive = health > 0;
    health = engine::saturating_sub(health, hit.damage);
    if (hit.by_player) fps::framework(engine()).report_hit(false, was_alive && health <= 0, "Soldier");
    if (hit.damage > 0) show_hit();
    // Only the hit that wakes the NPC sends it to where the shot came from; once alerted, it keeps
    // the last place it saw the player.
    if (!alerted) chase_to_ = hit.from;
    alerted = true;
}

void NpcEnemy::on_frame() {
    show_motion();
    if (health <= 0) {
        if (deathmatchNPC) fps::call_enemy_dead(engine());
        else fps::call_counted_enemy_died(engine());
        fps::call_enemy_killed(engine());
        if (minimapMarker != nullptr) engine().destroy(*minimapMarker);
        die();
        return;
    }
    GameObject* player = player_.get();
    if (!player) return;
    const bool sees = sight_owner_ != nullptr && sight_->player_visible();
    // Only the first frame of a sighting sets the time. With a reactionTime of 0.5, a player seen
    // at 10.0 can be attacked from 10.5; lost and seen again at 11.0, from 11.5.
    if (sees && !seeing_) seen_since_ = time().game_time();
    seeing_ = sees;
    if (sees) {
        alerted = true;
        chase_to_ = player->position();
    }
    if (!alerted) return;
    if (player_body_ != nullptr && player_body_->dead()) {
        if (agent_ != nullptr) agent_->isStopped = true;
        return;
    }
    const vec3 me = game_object().position();
    vec3 flat = player->position() - me;
    // Range is measured on the ground: a player 3 m ahead and 4 m up counts as 3 m away, not 5.
    flat.y = 0.f;
    if (sees && glm::length(flat) <= attackRange) {
        stand_facing(me, flat);
        const bool reacted = time().game_time() - seen_since_ >= double(reactionTime);
        if (reacted && attack_due(attackInterval)) attack(me + vec3{0.f, eye_height, 0.f}, *player);
        return;
    }
    walk_to(chase_to_, repath_seconds);
}

// Its sounds come from a source of its own, made once at start-up: an attack
// every second must not make a sound object each time.
void NpcEnemy::play(const AssetRef<AudioClip>& clip) {
    if (voice_ != nullptr && voice_->is_active_and_enabled()) voice_->play_one_shot(clip);
}

void NpcEnemy::attack(vec3 eye, GameObject& player) {
    if (player_body_ == nullptr) return;
    // Plays before the cover and accuracy checks, so a shot that misses is heard too.
    if (attackSound) play(attackSound);
    if (shoots()) {
        // The shot must reach the player: cover protects.
        RaycastHit hit;
        const vec3 to = player.position() - eye;
        // The range check left out height, so the ray is allowed twice the range, 24 for a range
        // of 12.
        if (!raycast(engine(), eye, to, hit, attackRange * 2.f)) return;
        if (!hit.body_object || !hit.body_object->compare_tag("Player")) return;
        // At accuracy 0.6 a draw of 0.7 misses and 0.5 hits; a shot stopped by cover makes no
        // draw.
        if (random().value() > accuracy) return;
    }
    player_body_->take_damage(attackDamage, eye);
}

void NpcEnemy::die() {
    // From here apply_damage ignores hits, so the body reports none while it waits to be removed.
    dying_ = true;
    set_enabled(false);
    const vec3 at = game_object().position();
    if (deathSound) play(deathSound);
    if (leavesRemains) {
        if (smokeTemplate) engine().instantiate(smokeTemplate, at, smokeTemplate.root->rotation());
        if (deathTemplate) engine().instantiate(deathTemplate, at, deathTemplate.root->rotation());
    }
    lie_down(npc_removal_seconds);
}

} // namespace inventory

namespace {
// NpcEnemy is abstract, so each concrete kind is registered with this one list; a field added here
// reaches both.
template <class T>
void describe_npc(engine::TypeBuilder<T>& t) {
    using N = inventory::NpcEnemy;
    t.field("health", &N::health);
    t.field("deathmatchNPC", &N::deathmatchNPC);
    t.field("speed", &N::speed);
    t.field("attackRange", &N::attackRange);
    t.field("attackDamage", &N::attackDamage);
    t.field("attackInterval", &N::attackInterval);
    t.field("accuracy", &N::accuracy);
    t.field("reactionTime", &N::reactionTime);
    t.field("smokeTemplate", &N::smokeTemplate);
    t.field("deathTemplate", &N::deathTemplate);
    t.field("minimapMarker", &N::minimapMarker);
    t.field("alerted", &N::alerted);
    t.field("leavesRemains", &N::leavesRemains);
    t.field("attackSound", &N::attackSound);
    t.field("deathSound", &N::deathSound);
    t.operation("Damage", &N::Damage);
}
} // namespace

ENGINE_COMPONENT(inventory::NpcShooter, "NpcShooter") { describe_npc(t); }
ENGINE_COMPONENT(inventory::NpcZombie, "NpcZombie") { describe_npc(t); }
