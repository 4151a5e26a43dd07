#pragma once
// NavMeshAgent: moves its object over the navigation mesh toward a
// destination, around obstacles and out of other agents' way. The object's
// position is the agent's feet on the mesh; each frame the crowd writes the
// new position back and turns the object to face where it is going.
//
// The agent joins the crowd while enabled and active, and leaves it when
// disabled or removed (removing the component stops the agent). An agent
// placed off the mesh snaps to the mesh nearby; with no mesh nearby it stays
// idle (logged once) until it is moved somewhere walkable. Moving the object
// by hand (set_position) takes the agent along, keeping its destination.
#include <limits>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class NavigationWorld;

class NavMeshAgent : public Component {
public:
    // Limits (beyond them the value is clamped, with one log line): radius
    // and height 4 and 20 m, speed 50 m/s, acceleration 500 m/s^2.
    float speed = 3.5f;           // top speed, m/s; 0 halts the agent where it is
    float angularSpeed = 120.f;   // turning, degrees/s
    float acceleration = 8.f;     // m/s^2
    float stoppingDistance = 0.f; // m; arrives when the rest of the path is this short
    float radius = 0.5f;          // m, for keeping apart from other agents
    float height = 2.f;           // m
    // 0 ... 99, lower is more important: when two agents meet, the less
    // important one gives way (see NavigationWorld for how).
    int avoidancePriority = 50;
    bool autoBraking = true;      // slow down before the destination
    bool isStopped = false;       // true stops the agent at once; false resumes the path

    // Asks for a path to the mesh point nearest `target`; false when there
    // is no mesh near it or the agent is not on a mesh. The path is
    // planned on the next crowd update.
    bool set_destination(vec3 target);
    // The destination on the mesh (the agent's position when it has none).
    vec3 destination() const;
    bool has_destination() const { return has_destination_; }
    // Forgets the destination; the agent slows to a halt.
    void reset_path();
    // Metres left along the path; 0 without a destination or once
    // arrived, infinity while the path is still being planned.
    float remaining_distance() const;
    // True from the moment a path is planned until arrival or reset_path().
    bool has_path() const;
    bool path_pending() const;
    // m/s, world space.
    vec3 velocity() const;
    // Moves the agent (and its object) to the mesh point nearest `position`
    // at once, keeping its destination; false when there is no mesh nearby.
    bool warp(vec3 position);
    bool is_on_nav_mesh() const;

    void on_enabled() override;
    void on_disabled() override;
    ~NavMeshAgent() override;

private:
    friend class NavigationWorld;

    NavigationWorld* world_ = nullptr; // set while registered
    int crowd_index_ = -1;             // slot in the crowd, -1 while not placed
    bool has_destination_ = false;
    vec3 destination_{0.f};
    bool target_dirty_ = false; // destination not yet handed to the crowd
    bool arrived_ = false;
    bool halted_ = false;       // stopped (isStopped or speed 0) in the crowd
    bool off_mesh_logged_ = false;
    bool crowd_full_ = false;
    bool limits_logged_ = false;   // not placed for want of room; retried when an agent leaves
    vec3 requested_{0.f};       // the target last planned for, before snapping to the mesh
    vec3 latest_{0.f};          // the target last asked for
    bool refresh_waiting_ = false; // latest_ was held back as too close to requested_
    bool awaiting_mesh_ = false;   // latest_ was asked for while the mesh was being built
    vec3 written_position_{std::numeric_limits<float>::quiet_NaN()};
};

} // namespace engine
