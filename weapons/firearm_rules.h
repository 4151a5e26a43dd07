#pragma once
// The small rules the two firearms share, as plain functions: the weapon
// camera's ease, the round transfer of a reload and the pose tables.
#include "platform/core/math.h"

namespace firearm_rules {

// One ease step of a camera's local position toward `target`: the factor
// clamp01(dt x 15) on each axis, so at 1/15 s or longer it lands at once.
engine::vec3 ease(engine::vec3 current, engine::vec3 target, float dt);

// Rounds moved from the reserve into the magazine by a reload.
int rounds_to_load(int magazine_current, int magazine_max, int stored_bullets);

// What the pose rules read, all from the weapon's own copies.
struct PoseInput {
    bool aim = false;
    bool trigger = false;
    bool reloading = false;
    bool walking = false;
    bool walking_side = false;
    bool running = false;
    bool duck_walk = false;
    bool has_rounds = false;
};

// The weapon state value and "weapon_speed" the rules settle on this frame;
// a rule that does not apply leaves the animator's value as it was.
struct Pose {
    bool set_state = false;
    int state = 0;
    bool set_speed = false;
    float speed = 1.f;
};

Pose rifle_pose(const PoseInput& in);
Pose pistol_pose(const PoseInput& in);

} // namespace firearm_rules
