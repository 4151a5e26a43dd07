#include "platform/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/particles/particle_system_world.h"

namespace engine {

namespace {
// Shortest cycle: a zero duration would loop forever inside one frame.
constexpr float min_duration = 0.01f;
// A bounced particle restarts this far off the surface, so the next step's
// ray does not meet the same surface at distance 0.
constexpr float surface_offset = 1e-3f;
// Physics ray casts that start within a collider's margin (a few
// centimetres) of its surface can miss it, and a particle that bounced or
// crept close to a floor is often that near. So each step's ray starts this
// far behind the particle.
constexpr float ray_back_off = 0.05f;

// The first surface on the segment from `origin` along the unit `dir` over
// `len` metres.
bool cast_step(const ParticleRayCast& ray, vec3 origin, vec3 dir, float len, unsigned mask, ParticleRayHit& hit) {
    // The ray is lengthened by as much as it is moved back, so it still ends where the step ends:
    // a 0.2 m step casts 0.25 m from 0.05 m behind.
    if (!ray(origin - dir * ray_back_off, dir, len + ray_back_off, mask, hit)) return false;
    // A surface ahead of the particle (or at it) is the hit.
    if (glm::dot(hit.point - origin, dir) >= -1e-4f) return true;
    // One behind it belongs to something the particle is leaving (a thin
    // wall it bounced off, the collider it was emitted in): look again from
    // the particle itself.
    return ray(origin, dir, len, mask, hit);
}
} // namespace

// on_disabled() sets world_ to null, so this removes the system only if it is still registered
// when destroyed.
ParticleSystem::~ParticleSystem() {
    if (world_) world_->remove(*this);
}

// ---- lifecycle ----------------------------------------------------------------
void ParticleSystem::on_enabled() {
    world_ = engine().system<ParticleSystemWorld>();
    if (world_) world_->add(*this);
    // Playing on awake waits for the next simulate(), which reads playOnAwake then; a play(),
    // stop() or emit() that takes effect before it cancels the wait.
    awake_pending_ = true;
}

void ParticleSystem::on_disabled() {
    if (world_) world_->remove(*this);
    world_ = nullptr;
    particles_.clear();
    events_.clear();
    hit_objects_.clear();
    playing_ = emitting_ = awake_pending_ = false;
}

// ---- operations -------------------------------------------------------------------
bool ParticleSystem::usable(const char* operation) {
    // Only the first refused call is logged, so a script calling every frame does not flood the
    // log.
    if (is_active_and_enabled() && world_) return true;
    if (!warned_inactive_) {
        warned_inactive_ = true;
        log().warning(fmt::format("ParticleSystem on '{}': {} on an inactive particle system does nothing",
                                  game_object().path(), operation));
    }
    return false;
}

// On a system already playing this restarts the cycle and fires the burst again; the living
// particles stay.
void ParticleSystem::play() {
    if (!usable("Play")) return;
    awake_pending_ = false;
    playing_ = emitting_ = true;
    cycle_time_ = 0.f;
    emit_carry_ = 0.f;
    world_->record("play {}", game_object().name());
    burst(engine().random());
}

void ParticleSystem::stop() {
    // Cleared before the early return, so that stopping a system that has not started yet still
    // cancels its play on awake. Living particles are kept.
    awake_pending_ = false;
    if (!playing_ && !emitting_) return;
    playing_ = emitting_ = false;
    if (world_) world_->record("stop {}", game_object().name());
}

void ParticleSystem::clear() {
    particles_.clear();
    // While emitting, the system plays on and fills up again; otherwise nothing is left to show
    // and playing ends here.
    if (!emitting_) playing_ = false;
    if (world_) world_->record("clear {}", game_object().name());
}

// Works without starting a cycle: neither playing_ nor emitting_ changes. The recorded number is
// what was really made, which can be less than `count`.
void ParticleSystem::emit(int count) {
    if (count <= 0 || !usable("Emit")) return;
    awake_pending_ = false;
    const int n = emit_now(count, engine().random());
    world_->record("emit {} {}", game_object().name(), n);
}

int ParticleSystem::get_collision_events(GameObject& other, std::vector<ParticleCollisionEvent>& out) const {
    out.clear();
    // Room for a frame's worth at once, so a caller's kept list stops growing.
    if (out.capacity() < events_.capacity()) out.reserve(events_.capacity());
    for (const ParticleCollisionEvent& e : events_)
        if (e.collider_object.get() == &other) out.push_back(e);
    return static_cast<int>(out.size());
}

// ---- emission ----------------------------------------------------------------------
void ParticleSystem::burst(Random& random) {
    if (burstCount <= 0) return;
    const int n = emit_now(burstCount, random);
    if (world_) world_->record("burst {} {}", game_object().name(), n);
}

int ParticleSystem::emit_now(int count, Random& random) {
    if (startLifetime <= 0.f) return 0;
    if (maxParticles > particle_limit && !warned_limit_) {
        warned_limit_ = true;
        engine().log().warning(fmt::format("ParticleSystem on '{}': maxParticles {} is beyond the limit of {}; {} used",
                                           game_object().path(), maxParticles, particle_limit, particle_limit));
    }
    const int room = std::max(0, std::min(maxParticles, particle_limit) - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count <= 0) return 0;
    // A burst grows the list once, not step by step while it fills.
    if (particles_.size() + static_cast<std::size_t>(count) > particles_.capacity())
        particles_.reserve(std::max(particles_.size() + static_cast<std::size_t>(count), 2 * particles_.capacity()));
    const GameObject& o = game_object();
    const vec3 origin = o.position();
    const quat rotation = o.rotation();
    // Directions spread evenly over the spherical cap of the cone.
    const float half = glm::radians(std::clamp(shapeAngle, 0.f, 180.f));
    const float cos_half = std::cos(half);
    for (int i = 0; i < count; ++i) {
        const float cos_t = 1.f - random.value() * (1.f - cos_half);
        const float sin_t = std::sqrt(std::max(0.f, 1.f - cos_t * cos_t));
        const float phi = random.value() * glm::two_pi<float>();
        const vec3 dir = rotation * vec3(sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t);
        particles_.push_back(Particle{origin, dir * startSpeed, startLifetime, startLifetime, startSize, startColor});
    }
    // A frame has at most one event per living particle: the lists grow with
    // the particles, here, rather than in the middle of a step.
    if (collides && sendCollisionMessages) {
        events_.reserve(particles_.capacity());
        hit_objects_.reserve(particles_.capacity());
    }
    return count;
}

// ---- simulation ----------------------------------------------------------------------
void ParticleSystem::add_event(const ParticleRayHit& hit, vec3 velocity) {
    // Every hit adds an event, but an object enters hit_objects_ once, however many particles
    // strike it.
    events_.push_back({hit.point, hit.normal, velocity, Ref<GameObject>(hit.object)});
    for (const auto& r : hit_objects_)
        if (r.get() == hit.object) return;
    hit_objects_.emplace_back(hit.object);
}

void ParticleSystem::simulate(float dt, ParticleSystemWorld& world, Random& random) {
    // Move the living particles first; new ones start where they are emitted.
    const vec3 gravity = world.gravity() * gravityModifier;
    const ParticleRayCast& ray = world.ray_cast();
    const bool test_hits = collides && ray;
    const unsigned mask = collisionLayers == -1 ? ~0u : static_cast<unsigned>(collisionLayers);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.remaining_lifetime -= dt;
        bool dead = p.remaining_lifetime <= 0.f;
        if (!dead) {
            // Velocity changes before position, so a particle at rest already falls in its first
            // step: at 9.81 m/s² and dt 0.02 by about 0.004 m.
            p.velocity += gravity * dt;
            const vec3 step = p.velocity * dt;
            const float len = glm::length(step);
            ParticleRayHit hit;
            if (test_hits && len > 1e-6f && cast_step(ray, p.position, step / len, len, mask, hit)) {
                // A hit without a usable normal counts as a surface facing the particle head-on.
                const vec3 n = glm::length(hit.normal) > 1e-6f ? glm::normalize(hit.normal) : -step / len;
                hit.normal = n;
                // The event must be added before the bounce below, as it carries the incoming
                // velocity.
                if (sendCollisionMessages && hit.object) add_event(hit, p.velocity);
                p.remaining_lifetime -= p.start_lifetime * lifetimeLoss;
                dead = p.remaining_lifetime <= 0.f || lifetimeLoss >= 1.f;
                const float into = glm::dot(p.velocity, n);
                // Only the part going into the surface changes: bounce 0 slides along it, 1
                // mirrors. Velocity (3, -4, 0) on a floor with bounce 0.5 has into -4 and becomes
                // (3, 2, 0).
                if (into < 0.f) p.velocity -= (1.f + std::clamp(bounce, 0.f, 1.f)) * into * n;
                p.position = hit.point + n * surface_offset;
            } else {
                p.position += step;
            }
        }
        if (dead) {
            // The last particle fills the gap, so removal is cheap but order is not kept; `i`
            // stays put because the moved particle has not been stepped yet.
            particles_[i] = particles_.back();
            particles_.pop_back();
        } else {
            ++i;
        }
    }

    if (awake_pending_) {
        awake_pending_ = false;
        if (playOnAwake) play();
    }
    if (emitting_) {
        const float d = std::max(duration, min_duration);
        float left = dt;
        // Splits the step at cycle ends so that no loop's burst is lost: with duration 1,
        // cycle_time_ 0.9 and dt 0.3, it emits for 0.1 s, restarts with a burst, then emits for
        // 0.2 s.
        while (left > 0.f && emitting_) {
            const float span = std::min(left, d - cycle_time_);
            emit_carry_ += std::max(0.f, emissionRate) * span;
            // The fraction is carried over: rate 10 with dt 0.25 makes 2 particles, then 3. The
            // cap below keeps the conversion to int within range.
            const float whole = std::floor(emit_carry_);
            emit_carry_ -= whole;
            if (whole > 0.f) emit_now(static_cast<int>(std::min(whole, 1e6f)), random);
            cycle_time_ += span;
            left -= span;
            if (cycle_time_ >= d - 1e-6f) {
                if (looping) {
                    cycle_time_ = 0.f;
                    burst(random);
                } else {
                    emitting_ = false;
                }
            }
        }
    }
    // A cycle that ran out keeps playing_ set until its last particle dies.
    if (!emitting_ && particles_.empty()) playing_ = false;
}

// Goes through a snapshot of the hooks, as a handler may add or remove components. After each call
// it checks again and drops the remaining handlers if this system was destroyed or disabled, or
// `other` is gone.
void ParticleSystem::deliver(GameObject& other) {
    for (const Ref<Component>& r : HookSnapshot(game_object(), Hook::particle_collision)) {
        Component* c = r.get();
        if (!c || !c->is_active_and_enabled()) continue;
        engine().guarded(*c, [&] { c->on_particle_collision(other); });
        if (!alive() || !is_active_and_enabled() || !other.alive()) return;
    }
}

// Registers the settings and four operations by name; running state such as particles_ and
// cycle_time_ is not registered.
ENGINE_COMPONENT(ParticleSystem, "ParticleSystem") {
    t.field("duration", &ParticleSystem::duration);
    t.field("looping", &ParticleSystem::looping);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("startLifetime", &ParticleSystem::startLifetime);
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("startSize", &ParticleSystem::startSize);
    t.field("startColor", &ParticleSystem::startColor);
    t.field("maxParticles", &ParticleSystem::maxParticles);
    t.field("emissionRate", &ParticleSystem::emissionRate);
    t.field("burstCount", &ParticleSystem::burstCount);
    t.field("gravityModifier", &ParticleSystem::gravityModifier);
    t.field("shapeAngle", &ParticleSystem::shapeAngle);
    t.field("collides", &ParticleSystem::collides);
    t.field("bounce", &ParticleSystem::bounce);
    t.field("lifetimeLoss", &ParticleSystem::lifetimeLoss);
    t.field("sendCollisionMessages", &ParticleSystem::sendCollisionMessages);
    t.field("collisionLayers", &ParticleSystem::collisionLayers);
    t.operation("Play", &ParticleSystem::play);
    t.operation("Stop", &ParticleSystem::stop);
    t.operation("Clear", &ParticleSystem::clear);
    t.operation("Emit", &ParticleSystem::emit);
}

} // namespace engine
