#pragma once
// PhysicsWorld: the engine system that simulates rigid bodies and answers
// ray and shape queries. Colliders, rigid bodies, joints and character
// controllers register themselves while enabled; once per fixed step the
// world takes the current poses of static and kinematic colliders from their
// objects, steps, writes dynamic bodies back to their objects, and buffers
// the contacts that began. deliver_events() then calls the hooks:
//
// - collision begin: two solid colliders start touching and at least one has
//   a rigid body (kinematic counts). Colliders without a body (level geometry,
//   a weapon's hit box carried by the player) meet bodies, not each other.
// - trigger enter: a trigger starts overlapping a collider on a rigid body or
//   a character controller, or anything at all when the trigger itself is on
//   a rigid body. A bodiless trigger sitting in level geometry reports
//   nothing: neither moves, so every such overlap would fire at load.
//
// Each new pair is reported once, to every component with the hook (enabled
// or not, so a hook can switch its component on) on both colliders' objects,
// and on a rigid body's object when the collider sits on a child of it. A
// pair that separates and touches again reports again. Colliders of one body,
// or of one object tree without bodies, never report each other; bodies whose
// objects are ancestor and descendant (the bones of a ragdoll) do not collide.
// Hooks run after the step, so they may destroy, move or switch anything;
// events whose colliders are gone by then are skipped.
//
// Queries see the world as of the last step (colliders added or removed
// since are taken in at the next query); an object moved by code after the
// step is met where it stands after sync_transforms() or the next step.
//
// What costs what: a collider or body that did not move and was not changed
// costs one look per step (its transform stamp, its fields); a world where
// every body sleeps and nothing moved skips the simulation and, while none
// of the watched fields (platform/core/watched.h) it mirrors changes, reads
// no component. The world counts the writes to those fields itself (see
// field_changes()); another engine's writes never reach it. Removing a body
// or collider is constant time, so unloading a big scene is linear.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/change_clock.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/system.h"

namespace engine {

class Engine;
class Collider;
class Rigidbody;
class HingeJoint;

inline constexpr unsigned default_raycast_layers = ~(1u << layer_ignore_raycast);

struct RaycastHit {
    vec3 point{0.f};
    vec3 normal{0.f};     // unit, the surface normal at the point
    float distance = 0.f; // metres from the origin
    Collider* collider = nullptr;
    GameObject* object = nullptr;      // the collider's object
    Rigidbody* rigidbody = nullptr;    // the body the collider belongs to, or null
    GameObject* body_object = nullptr; // the body's object; the collider's object when there is no body
};

// Which colliders a query sees (the plain raycast builds one from its mask
// and queries_hit_triggers).
struct QueryFilter {
    unsigned layer_mask = default_raycast_layers; // by the collider's object layer
    bool hit_triggers = true;
    bool hit_static = true;     // colliders without a rigid body
    bool hit_kinematic = true;
    bool hit_dynamic = true;
    bool hit_characters = true;
    const Collider* ignore = nullptr;
};

class PhysicsWorld : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // First hit along the ray; `direction` any length (normalised inside); a
    // ray starting inside a collider does not hit it, and a non-convex mesh
    // is hit from the front only. Triggers are hit when queries_hit_triggers
    // is set. `max_distance` in metres; false on no hit or a zero direction.
    bool raycast(vec3 origin, vec3 direction, RaycastHit& hit,
                 float max_distance = std::numeric_limits<float>::infinity(),
                 unsigned layer_mask = default_raycast_layers) const;
    bool raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance, const QueryFilter& filter) const;
    // First hit of a capsule (end-sphere centres p1, p2) moved along
    // `direction` by at most `max_distance`; surfaces the capsule moves away
    // from, or already overlaps, are not hits. `hit.distance` is how far the
    // capsule travels before touching.
    bool capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance, RaycastHit& hit,
                      const QueryFilter& filter) const;
    // How far to move a capsule so it no longer overlaps solid colliders the
    // filter sees (zero when it overlaps nothing). Resolves the deepest
    // overlap first, a few rounds.
    vec3 capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& filter) const;
    // Brings the queries up to date with every transform now.
    void sync_transforms();

    // Whether ray casts see trigger colliders, for this engine's world.
    // Default true: pick-ups and use targets are trigger volumes the player
    // walks through, and the look and use rays must still find them.
    bool queries_hit_triggers = true;
    vec3 gravity{0.f, -9.81f, 0.f}; // m/s²

    // "collision A B" (names in alphabetical order) and "trigger T O" (the
    // trigger first), one line per new pair, oldest first (the last 4096).
    std::vector<std::string> recorded() const;

    // ---- engine system ----------------------------------------------------------
    void simulate(float step_seconds) override;
    void deliver_events() override;
    void object_destroyed(GameObject& object) override;

    // ---- registration (components call these while enabled) -------------------
    void add(Collider& c);
    void remove(Collider& c);
    // For a collider freed without its hooks: reads nothing from the scene.
    void forget(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void add(HingeJoint& j);
    void remove(HingeJoint& j);

    // Counts, for tests and tools.
    std::size_t collider_count() const;
    std::size_t body_count() const;
    std::size_t joint_count() const;
    // Every body asleep and nothing touched since the sync that found it so:
    // steps are skipped until a transform, a structure or a watched field changes.
    bool idle() const;
    // Writes to the watched fields of the colliders and bodies registered
    // here, their forces and wake-ups: ticks with each, and with nothing else.
    const ChangeClock& field_changes() const;

    struct Impl;

private:
    friend class Rigidbody;
    // A force or a wake-up waits in a body like a field write: an idle world must look.
    void note_field_change();
    std::unique_ptr<Impl> impl_;
};

// The engine's physics world's ray cast; false when it has none.
bool raycast(Engine& e, vec3 origin, vec3 direction, RaycastHit& hit,
             float max_distance = std::numeric_limits<float>::infinity(),
             unsigned layer_mask = default_raycast_layers);

} // namespace engine
