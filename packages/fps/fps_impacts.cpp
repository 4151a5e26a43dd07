/*
 * Plays impact effects by reusing objects already in the scene. surface_of picks the kind, and
 * show takes the next object from that kind's ring, places it and restarts its particles and
 * sound. Each kind has its own cursor, so hits on walls do not use up the flesh effects.
 */
#include "packages/fps/fps_impacts.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/engine/engine.h"
#include "platform/particles/particle_system.h"

namespace fps {

using namespace engine;

Ref<FpsImpacts> FpsImpacts::instance;

Surface surface_of(bool takes_damage, vec3 normal) {
    if (takes_damage) return Surface::flesh;
    return normal.y > 0.7f ? Surface::ground : Surface::wall;
}

void FpsImpacts::on_start() { instance = *this; }

void FpsImpacts::show(Surface kind, vec3 point, vec3 normal) {
    std::vector<Ref<GameObject>>& ring = kind == Surface::flesh ? flesh : kind == Surface::ground ? ground : wall;
    if (ring.empty()) return;
    // Indexed by the enum's value, so a new Surface needs another slot in next_ and a ring of its
    // own.
    std::size_t& at = next_[static_cast<int>(kind)];
    // Brings the cursor back in range if the ring has become shorter since the last call.
    at %= ring.size();
    GameObject* o = ring[at].get();
    // Moved on before the null test, so a missing object costs one effect and does not block the
    // ring.
    at = (at + 1) % ring.size();
    if (!o) return;
    ++shown;
    // Two centimetres off the surface for a unit normal, so the effect does not sit inside it.
    o->set_position(point + normal * 0.02f);
    // Particles leave along +z: out of the surface.
    if (glm::length(normal) > 1e-4f) o->set_rotation(quat_look_rotation(normal, std::abs(normal.y) > 0.99f ? vec3{0.f, 0.f, 1.f} : vec3{0.f, 1.f, 0.f}));
    if (!o->active_self()) o->set_active(true);
    if (auto* p = o->get_component<ParticleSystem>()) {
        // Particles left from the previous impact would otherwise jump to the new point or linger
        // there.
        p->clear();
        p->play();
    }
    if (auto* s = o->get_component<AudioSource>(); s && s->clip) s->play();
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsImpacts, "FpsImpacts") {
    using I = fps::FpsImpacts;
    t.field("flesh", &I::flesh);
    t.field("ground", &I::ground);
    t.field("wall", &I::wall);
    t.field("shown", &I::shown);
}
