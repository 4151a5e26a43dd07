/*
 * Computes the camera easing step, the reload transfer and the animator pose purely from its
 * arguments, keeping nothing between calls. Both pose functions start from an empty Pose and test
 * idle or aim, then walking, running and firing, so the last match sets the state.
 */
#include "weapons/firearm_rules.h"

#include <algorithm>

#include "platform/core/saturating.h"

namespace firearm_rules {

engine::vec3 ease(engine::vec3 current, engine::vec3 target, float dt) {
    return current + (target - current) * engine::clamp01(dt * 15.f);
}

// With 20 of 30 loaded and 6 stored, the smaller of 10 and 6 moves 6 rounds. An overfull magazine
// or a negative reserve gives 0.
int rounds_to_load(int magazine_current, int magazine_max, int stored_bullets) {
    return std::max(0, std::min(stored_bullets, engine::saturating_sub(magazine_max, magazine_current)));
}

namespace {
// Walking speed of the arms: slower crouched, slower again strafing (hip only).
void walk_speed(const PoseInput& in, Pose& p) {
    p.set_speed = true;
    p.speed = in.duck_walk ? 0.5f : 1.f;
    // Applied last, so hip strafing gives 0.8 whether crouched or not.
    if (!in.aim && in.walking_side) p.speed = 0.8f;
}
void set(Pose& p, int state) {
    p.set_state = true;
    p.state = state;
}
} // namespace

// Later lines win over earlier ones in the same frame.
Pose rifle_pose(const PoseInput& in) {
    Pose p;
    const bool free = !in.reloading;
    if (in.aim && !in.trigger && free) set(p, 4);
    if (!in.aim && !in.trigger && free) set(p, 0);
    if (in.walking && free) {
        set(p, in.aim ? 6 : 2);
        walk_speed(in, p);
    }
    if (in.running && free) set(p, 8);
    // Firing while walking replaces the state but keeps the walking speed. Standing with the
    // trigger held and no rounds sets no state at all.
    if (in.trigger && !in.running && free && in.has_rounds) set(p, in.aim ? 7 : 1);
    return p;
}

Pose pistol_pose(const PoseInput& in) {
    Pose p;
    const bool free = !in.reloading;
    const bool r = in.has_rounds;
    if (in.aim && !in.trigger && free) set(p, r ? 5 : 6);
    if (!in.aim && !in.trigger && free) set(p, r ? 0 : 1);
    if (in.walking && free) {
        set(p, r ? (in.aim ? 8 : 3) : (in.aim ? 9 : 4));
        walk_speed(in, p);
    }
    if (in.running && free) set(p, r ? 12 : 13);
    if (in.trigger && !in.running && free && r) set(p, in.aim ? 7 : 2);
    return p;
}

} // namespace firearm_rules
