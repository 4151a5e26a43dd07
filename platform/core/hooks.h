#pragma once
// The lifecycle hooks a component may have, as bits. The engine works out at
// registration which hooks a component type overrides and calls only those.
#include <cstdint>

namespace engine {

enum class Hook : std::uint16_t {
    created = 1 << 0,
    enabled = 1 << 1,
    disabled = 1 << 2,
    start = 1 << 3,
    physics_step = 1 << 4,
    frame = 1 << 5,
    after_frame = 1 << 6,
    collision_begin = 1 << 7,
    trigger_enter = 1 << 8,
    particle_collision = 1 << 9,
    ik_pass = 1 << 10,
    state_entered = 1 << 11,
    destroyed = 1 << 12,
};

using HookMask = std::uint16_t;

constexpr HookMask bit(Hook h) { return static_cast<HookMask>(h); }
constexpr bool has(HookMask m, Hook h) { return (m & bit(h)) != 0; }

} // namespace engine
