#pragma once
// CharacterController: an upright capsule moved by code, not by forces. Move
// sweeps it through static and kinematic colliders: it slides along walls,
// climbs steps up to `stepOffset`, walks slopes up to `slopeLimit` (steeper
// ones are walls going up and slides going down) and keeps `skinWidth` clear
// of what it touches. It pushes nothing; dynamic bodies pass through it but
// report collisions with it, and it sets off triggers. Ray casts hit it.
// The capsule follows the object's position and scale, not its rotation.
#include "platform/physics/collider.h"

namespace engine {

class CharacterController : public Collider {
public:
    // ---- fields (center is the capsule centre, local) ----------------------------
    Watched<float> height = 2.f;  // local units, including both caps (watched, like radius: physics mirrors them)
    Watched<float> radius = 0.5f; // local units
    float slopeLimit = 45.f;  // degrees: steepest ground that counts as ground
    float stepOffset = 0.3f;  // metres: highest step walked onto
    float skinWidth = 0.08f;  // metres kept between the capsule and what it touches

    // ---- state ------------------------------------------------------------------
    bool isGrounded = false;  // the last move ended on walkable ground
    vec3 velocity{0.f};       // m/s, what the last move did over the frame (or step) time

    // Moves by `velocity_per_second` (horizontal part only) over this frame's
    // time (the step inside physics steps), with gravity building up while in
    // the air. Returns isGrounded.
    bool simple_move(vec3 velocity_per_second);
    // Moves by a displacement in metres, world axes, as far as it can go.
    void move(vec3 displacement);

    void on_enabled() override;
    void on_disabled() override;

    ColliderShape world_shape() const override;
    // None: a moving character is not level geometry.
    void world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const override;

private:
    float fall_speed_ = 0.f; // m/s downward, simple_move's gravity
};

} // namespace engine
