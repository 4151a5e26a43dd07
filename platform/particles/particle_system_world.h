#pragma once
// ParticleSystemWorld: simulates every enabled particle system once per
// frame (frame phase, after the frame hooks and physics steps) with game
// time and the engine random source, then delivers the particle-collision
// calls. At a game-time scale of 0 nothing moves.
//
// Collisions go through a ray-cast function: by default the physics
// world's ray cast (solid colliders only, no triggers); tests may set their
// own (a plane, say) or none.
// Keeps the "particles" recorder: "play Blood", "burst Blood 20",
// "emit Blood 3", "stop Blood", "clear Blood", "collision Blood Floor"
// (the last once per system and object hit per frame).
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/core/math.h"
#include "platform/core/recorders.h"
#include "platform/core/system.h"

namespace engine {

class Engine;
class GameObject;
class ParticleSystem;
class PhysicsWorld;

struct ParticleRayHit {
    vec3 point{0.f};
    vec3 normal{0.f};
    GameObject* object = nullptr; // the object of the collider hit
};

// True with `hit` filled when the ray from `origin` along the unit
// `direction` meets something within `max_distance`. A `layer_mask` of
// ~0u means the default ray-cast layers.
using ParticleRayCast =
    std::function<bool(vec3 origin, vec3 direction, float max_distance, unsigned layer_mask, ParticleRayHit& hit)>;

class ParticleSystemWorld : public EngineSystem {
public:
    explicit ParticleSystemWorld(Engine& engine);

    void frame(float frame_seconds) override;

    // Null: particles never collide.
    void set_ray_cast(ParticleRayCast ray) { ray_ = std::move(ray); }
    const ParticleRayCast& ray_cast() const { return ray_; }

    // The physics world's gravity (m/s²), or 9.81 m/s² down without one.
    vec3 gravity();

    std::size_t system_count() const { return systems_.size(); }
    // Enabled systems, in enabling order (what a drawing backend draws).
    const std::vector<ParticleSystem*>& systems() const { return systems_; }
    std::vector<std::string> recorded() const { return lines_.lines(); }

private:
    friend class ParticleSystem;
    void add(ParticleSystem& s);
    void remove(ParticleSystem& s);
    // Formats straight into the recorder's reused lines: no string per event.
    template <class... Args>
    void record(fmt::format_string<Args...> format, Args&&... args) {
        lines_.add_format(format, std::forward<Args>(args)...);
    }
    const PhysicsWorld* physics_world();

    Engine& engine_;
    const PhysicsWorld* physics_ = nullptr;
    bool physics_looked_up_ = false;
    ParticleRayCast ray_;
    std::vector<ParticleSystem*> systems_; // enabled, in enabling order
    std::vector<ParticleSystem*> pass_;    // this frame's copy; removed ones become null
    RecordedLines lines_;
};

} // namespace engine
