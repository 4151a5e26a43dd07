#include "player/aim_rules.h"

#include <algorithm>

namespace aim_rules {

Result step(const Input& in) {
    const float f = in.aiming ? 0.5f : 1.f;
    Result r;
    r.yaw_delta = in.kick_horizontal + f * in.mouse_x * in.dt * in.horizontal_speed;
    const float p = in.pitch + in.kick_vertical - f * in.mouse_y * in.dt * in.vertical_speed;
    // std::clamp needs min <= max; a scene with them swapped still gets a value.
    r.pitch = std::min(std::max(p, in.min_angle), in.max_angle);
    return r;
}

} // namespace aim_rules
