#pragma once
// Rigidbody: makes its object (and the colliders on it and on descendants
// without a body of their own) a simulated body. A dynamic body writes its
// world pose back to its object after every physics step, so a body may sit
// under another object (a bone); a kinematic body follows its object and
// pushes dynamic ones. Moving the object of a dynamic body from code
// teleports the body. Switching `isKinematic` off lets the body fall from
// where it is, at rest.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/watched.h"

namespace engine {

class PhysicsWorld;
namespace physics_internal {
class FieldSnapshot;
}

enum class ForceMode {
    Force,          // newtons, over one physics step
    Acceleration,   // m/s², over one physics step, whatever the mass
    Impulse,        // newton-seconds, at once
    VelocityChange, // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // ---- fields (watched: the physics world mirrors them) -----------------------
    Watched<float> mass = 1.f;          // kg
    Watched<float> drag = 0.f;          // linear damping, 1/s
    Watched<float> angularDrag = 0.05f; // angular damping, 1/s
    Watched<bool> useGravity = true;
    Watched<bool> isKinematic = false;
    Watched<vec3> velocity{vec3(0.f)};        // m/s, world; written back every step, set it to change it
    Watched<vec3> angularVelocity{vec3(0.f)}; // rad/s, world

    // ---- hooks ----------------------------------------------------------------
    void on_enabled() override;
    void on_disabled() override;

    // ---- forces (applied at the next physics step; ignored while kinematic, disabled or inactive) ----
    void add_force(vec3 force, ForceMode mode = ForceMode::Force);
    void add_force_at_position(vec3 force, vec3 position, ForceMode mode = ForceMode::Force);
    void add_torque(vec3 torque, ForceMode mode = ForceMode::Force);
    // A push away from `centre`: `force` at the body's point nearest the
    // centre, falling off linearly with that point's distance to zero at
    // `radius` (nothing beyond; a radius of 0 or less means no fall-off). The
    // direction runs from the centre moved down by `upwards_modifier` to that
    // point, so a positive modifier lifts; off-centre pushes spin the body.
    void add_explosion_force(float force, vec3 centre, float radius, float upwards_modifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // Wakes a body that the simulation put to sleep.
    void wake_up();

    struct PendingForce {
        vec3 value{0.f};
        vec3 position{0.f};
        ForceMode mode = ForceMode::Force;
        bool at_position = false;
        bool torque = false;
    };

private:
    friend class PhysicsWorld;
    friend class physics_internal::FieldSnapshot; // an idle world looks for waiting forces
    bool takes_forces() const;
    void push(const PendingForce& f);
    PhysicsWorld* world_ = nullptr;
    std::vector<PendingForce> pending_;
    bool wake_ = false;
};

} // namespace engine
