#include "platform/particles/particle_system_world.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/particles/particle_system.h"

#include "platform/physics/physics_world.h"

namespace engine {

namespace {
} // namespace

ParticleSystemWorld::ParticleSystemWorld(Engine& engine) : engine_(engine) {
    ray_ = [this](vec3 origin, vec3 direction, float max_distance, unsigned layer_mask, ParticleRayHit& hit) {
        const PhysicsWorld* physics = physics_world();
        if (!physics) return false;
        QueryFilter filter;
        filter.layer_mask = layer_mask == ~0u ? default_raycast_layers : layer_mask;
        // Particles splash on surfaces, not on the volumes that only sense.
        filter.hit_triggers = false;
        RaycastHit h;
        if (!physics->raycast(origin, direction, h, max_distance, filter)) return false;
        hit.point = h.point;
        hit.normal = h.normal;
        hit.object = h.object;
        return true;
    };
}

const PhysicsWorld* ParticleSystemWorld::physics_world() {
    // Systems are built in order, so look the physics world up on first use.
    if (!physics_looked_up_) {
        physics_ = engine_.system<PhysicsWorld>();
        physics_looked_up_ = true;
    }
    return physics_;
}

vec3 ParticleSystemWorld::gravity() {
    const PhysicsWorld* physics = physics_world();
    return physics ? physics->gravity : vec3(0.f, -9.81f, 0.f);
}

void ParticleSystemWorld::frame(float frame_seconds) {
    // Hooks may enable, disable or destroy systems: walk a copy, and
    // remove() blanks the entries that go.
    pass_ = systems_;
    for (ParticleSystem* s : pass_) {
        s->events_.clear();
        s->hit_objects_.clear();
    }
    if (frame_seconds > 0.f)
        for (std::size_t i = 0; i < pass_.size(); ++i)
            if (ParticleSystem* s = pass_[i]) s->simulate(frame_seconds, *this, engine_.random());

    // Every system has moved before any hook runs.
    for (std::size_t i = 0; i < pass_.size(); ++i) {
        ParticleSystem* s = pass_[i];
        if (!s) continue;
        for (std::size_t k = 0; k < s->hit_objects_.size(); ++k) {
            GameObject* other = s->hit_objects_[k].get();
            if (!other) continue;
            record("collision {} {}", s->game_object().name(), other->name());
            s->deliver(*other);
            if (!pass_[i]) break; // switched off by a hook
        }
    }
    pass_.clear();
}

void ParticleSystemWorld::add(ParticleSystem& s) {
    if (std::find(systems_.begin(), systems_.end(), &s) == systems_.end()) systems_.push_back(&s);
}

void ParticleSystemWorld::remove(ParticleSystem& s) {
    std::erase(systems_, &s);
    std::replace(pass_.begin(), pass_.end(), &s, static_cast<ParticleSystem*>(nullptr));
}

// After the physics steps of the frame; the order only matters within the frame phase.
ENGINE_SYSTEM(ParticleSystemWorld, 50);

[[maybe_unused]] static const bool particles_recorder = register_recorder("particles", [](Engine& e) {
    const ParticleSystemWorld* w = e.system<ParticleSystemWorld>();
    return w ? w->recorded() : std::vector<std::string>{};
});

} // namespace engine
