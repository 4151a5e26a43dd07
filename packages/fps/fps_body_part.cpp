/*
 * Passes a hit on one collider to its zombie with the damage scaled, then works out whether it was
 * a head shot. The zombie's state is read on both sides of take_damage, so that order must stay.
 * head_shot_outcome runs twice: first as a gate with a fixed draw, then with the real random one.
 */
#include "packages/fps/fps_body_part.h"

#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_zombie.h"
#include "packages/fps/match_calls.h"

namespace fps {

using namespace engine;

HeadShot head_shot_outcome(const HeadShotInput& in) {
    if (!in.by_player || !in.has_sound || !in.enemy_dead || in.explosion || in.already_registered) return HeadShot::none;
    // Exactly 15 metres is already too far, and the negated test also rejects a NaN distance.
    if (!(in.distance < head_shot_max_distance)) return HeadShot::none;
    return in.draw <= in.chance ? HeadShot::slow_motion : HeadShot::sound_only;
}

void FpsBodyPart::on_start() {
    if (zombie == nullptr) zombie = game_object().get_component_in_parent<FpsZombie>();
}

void FpsBodyPart::apply_damage(const Hit& hit) {
    // Looked up again here because a hit may arrive before on_start has run.
    if (zombie == nullptr) zombie = game_object().get_component_in_parent<FpsZombie>();
    FpsZombie& z = *zombie;
    // Read before the damage, so a kill is reported only for the hit that takes the zombie from
    // alive to dead, not for later shots into the body.
    const bool was_alive = !z.dead();
    z.take_damage(engine::saturating_round(static_cast<float>(hit.damage) * damageMultiplier));
    // A part with a head-shot sound is a head.
    if (hit.by_player) framework(engine()).report_hit(static_cast<bool>(headShotSound), was_alive && z.dead(), "Zombie");
    // z.dead() is the state after this hit. The draw is only a placeholder until the gate below
    // has passed.
    HeadShotInput in{hit.by_player, static_cast<bool>(headShotSound), z.dead(), hit.explosion, headShotRegistered,
                     glm::length(hit.point - hit.from), slowMotionChance, 0.f};
    // Draw only when everything else holds, so misses do not use up randomness.
    if (head_shot_outcome({in.by_player, in.has_sound, in.enemy_dead, in.explosion, in.already_registered,
                           in.distance, 1.f, 0.f}) == HeadShot::none)
        return;
    // The gate used chance 1 and draw 0, which satisfy draw <= chance, so a result of none could
    // only come from the other conditions.
    in.draw = random().value();
    const HeadShot outcome = head_shot_outcome(in);
    play_clip_at_point(engine(), headShotSound, game_object().position(), 1.f);
    headShotRegistered = true;
    if (outcome == HeadShot::slow_motion) {
        call_head_shot(engine());
        framework(engine()).start_bullet_time();
    }
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsBodyPart, "FpsBodyPart") {
    using B = fps::FpsBodyPart;
    t.field("zombie", &B::zombie);
    t.field("damageMultiplier", &B::damageMultiplier);
    t.field("headShotSound", &B::headShotSound);
    t.field("slowMotionChance", &B::slowMotionChance);
    t.field("headShotRegistered", &B::headShotRegistered);
}
