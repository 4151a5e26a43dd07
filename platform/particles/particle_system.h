#pragma once
// ParticleSystem: point particles emitted from the object's position in a
// cone around its forward (+z) axis, simulated in world space with game
// time by ParticleSystemWorld (once per frame, after the frame hooks).
//
// An emission cycle lasts `duration`: `burstCount` particles at its start,
// `emissionRate` per second through it; a looping system starts the next
// cycle (and burst) at its end. play() starts a cycle, also when the system
// is already playing (a pooled effect moved to a new hit plays again), and
// keeps the particles already alive. stop() ends emission and is_playing();
// living particles fly on until their lifetime ends. clear() removes them.
// With `playOnAwake` the system plays on the first simulation pass after it
// is enabled, unless code has played, stopped or emitted first. Disabling
// it removes its particles.
//
// With `collides`, each particle's step is ray cast against the physics
// world; on a hit the particle bounces off, loses `lifetimeLoss` of its
// start lifetime (1: it dies there) and, with `sendCollisionMessages`, the
// hit is recorded as an event. After the frame's simulation each object hit
// gets one on_particle_collision(other) call on every component of this
// object that has the hook; get_collision_events(other, list) returns that
// frame's events with `other`.
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace engine {

class ParticleSystemWorld;
struct ParticleRayHit;
class Random;

struct Particle {
    vec3 position{0.f};          // world space
    vec3 velocity{0.f};          // metres per second
    float remaining_lifetime = 0.f; // seconds
    float start_lifetime = 0.f;     // seconds
    float size = 1.f;
    color tint{1.f};
};

struct ParticleCollisionEvent {
    vec3 intersection{0.f}; // world point where the particle met the surface
    vec3 normal{0.f};       // surface normal there, unit length
    vec3 velocity{0.f};     // particle velocity just before the contact
    // The object hit; a handle, since the event outlives the frame it was
    // made in and the object may be destroyed meanwhile.
    Ref<GameObject> collider_object;
};

class ParticleSystem : public Component {
public:
    // Living particles one system may hold, whatever maxParticles says
    // (more is clamped, with one log line): a burst of billions would
    // otherwise take gigabytes.
    static constexpr int particle_limit = 10'000;

    // Fields, in scene order.
    float duration = 5.f;         // seconds per emission cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5.f;    // seconds
    float startSpeed = 5.f;       // metres per second
    float startSize = 1.f;        // metres
    color startColor{1.f};
    int maxParticles = 1000;      // emission stops at this many living particles (at most particle_limit)
    float emissionRate = 10.f;    // particles per second while emitting
    int burstCount = 0;           // particles at the start of each cycle
    float gravityModifier = 0.f;  // times the physics world's gravity (9.81 m/s² down)
    float shapeAngle = 25.f;      // half-angle of the emission cone, degrees (0: straight along +z)
    bool collides = false;
    float bounce = 0.5f;          // share of the speed into the surface sent back out
    float lifetimeLoss = 0.f;     // share of the start lifetime lost per collision; 1 = dies
    bool sendCollisionMessages = false;
    int collisionLayers = -1;     // layer bit mask for collisions; -1: the default ray-cast layers

    ParticleSystem() = default;
    ~ParticleSystem() override;

    void on_enabled() override;
    void on_disabled() override;

    void play();
    void stop();
    void clear();
    // Emits `count` particles now, playing or not (up to maxParticles).
    void emit(int count);
    bool is_playing() const { return playing_; }
    int particle_count() const { return static_cast<int>(particles_.size()); }

    // This frame's collision events with `other`, in `out` (cleared first;
    // a list kept between calls allocates nothing once it is big enough).
    int get_collision_events(GameObject& other, std::vector<ParticleCollisionEvent>& out) const;

    // For the renderer.
    const std::vector<Particle>& particles() const { return particles_; }

private:
    friend class ParticleSystemWorld;

    void simulate(float dt, ParticleSystemWorld& world, Random& random);
    void burst(Random& random);
    int emit_now(int count, Random& random);
    void add_event(const ParticleRayHit& hit, vec3 velocity);
    void deliver(GameObject& other);
    bool usable(const char* operation);

    std::vector<Particle> particles_;
    std::vector<ParticleCollisionEvent> events_; // this frame's
    std::vector<Ref<GameObject>> hit_objects_;   // distinct objects in events_, first hit first
    ParticleSystemWorld* world_ = nullptr;       // set while enabled
    float cycle_time_ = 0.f;
    float emit_carry_ = 0.f; // fraction of a particle owed by the emission rate
    bool playing_ = false;
    bool emitting_ = false;
    bool awake_pending_ = false;
    bool warned_inactive_ = false;
    bool warned_limit_ = false;
};

} // namespace engine
