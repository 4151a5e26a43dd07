/*
 * Moves pre-placed effect objects to hit points. The seven public methods only choose a slot list,
 * its counter and whether to play; recycle does the work for them all. It asks recycle_ring_step
 * for the slots, which also advances the counter, then places each slot and plays its effects if
 * asked. Each kind has its own list and counter, so a hit of one kind does not move another kind's
 * ring on.
 */
#include "effects/recyle_inst.h"

#include "effects/recycle_ring.h"
#include "platform/audio/audio_source.h"
#include "platform/core/registry.h"
#include "platform/particles/particle_system.h"

using engine::vec3;

// `counter` is the component's own field, taken by reference, so the place in the ring carries
// over to the next call. With 4 slots and the counter at 3, slots 2 and 3 are both put at this hit
// and the counter returns to 1. With an empty list the loop does not run.
void recyle_inst::recycle(std::vector<engine::Ref<engine::GameObject>>& slots, int& counter, vec3 position,
                          vec3 direction, bool play) {
    const RingUse use = recycle_ring_step(counter, static_cast<int>(slots.size()));
    for (int i = 0; i < use.count; ++i) {
        engine::GameObject& slot = slots[static_cast<std::size_t>(use.slots[static_cast<std::size_t>(i)])].checked();
        slot.set_position(position);
        slot.set_rotation(engine::quat_look_rotation(direction, engine::vec3_up));
        if (!play) continue;
        // A kind that plays needs both components on its slot objects; decals have left the loop
        // body before this.
        engine::Ref<engine::ParticleSystem>(slot.get_component<engine::ParticleSystem>())->play();
        engine::Ref<engine::AudioSource>(slot.get_component<engine::AudioSource>())->play();
    }
}

void recyle_inst::stone_particle_new(vec3 p, vec3 r) { recycle(stone_particles, stone_particles_count, p, r, true); }
void recyle_inst::dirt_particle_new(vec3 p, vec3 r) { recycle(dirt_particles, dirt_particles_count, p, r, true); }
void recyle_inst::wood_particle_new(vec3 p, vec3 r) { recycle(wood_particles, wood_particles_count, p, r, true); }
void recyle_inst::metall_particle_new(vec3 p, vec3 r) {
    recycle(metall_particles, metall_particles_count, p, r, true);
}
void recyle_inst::glass_particle_new(vec3 p, vec3 r) { recycle(glass_particles, glass_particles_count, p, r, true); }
void recyle_inst::blood_particle_new(vec3 p, vec3 r) {
    recycle(blood_particle, blood__particle_count, p, r, true);
}
void recyle_inst::blood_decal_new(vec3 p, vec3 r) { recycle(blood_decals, blood_decals_count, p, r, false); }

// The counters are registered next to the lists, so a scene can choose where each ring starts.
ENGINE_COMPONENT(recyle_inst, "recyle_inst") {
    t.field("stone_particles", &recyle_inst::stone_particles);
    t.field("stone_particles_count", &recyle_inst::stone_particles_count);
    t.field("dirt_particles", &recyle_inst::dirt_particles);
    t.field("dirt_particles_count", &recyle_inst::dirt_particles_count);
    t.field("wood_particles", &recyle_inst::wood_particles);
    t.field("wood_particles_count", &recyle_inst::wood_particles_count);
    t.field("metall_particles", &recyle_inst::metall_particles);
    t.field("metall_particles_count", &recyle_inst::metall_particles_count);
    t.field("glass_particles", &recyle_inst::glass_particles);
    t.field("glass_particles_count", &recyle_inst::glass_particles_count);
    t.field("blood_decals", &recyle_inst::blood_decals);
    t.field("blood_decals_count", &recyle_inst::blood_decals_count);
    t.field("blood_particle", &recyle_inst::blood_particle);
    t.field("blood__particle_count", &recyle_inst::blood__particle_count);
    t.operation("stone_particle_new", &recyle_inst::stone_particle_new);
    t.operation("dirt_particle_new", &recyle_inst::dirt_particle_new);
    t.operation("wood_particle_new", &recyle_inst::wood_particle_new);
    t.operation("metall_particle_new", &recyle_inst::metall_particle_new);
    t.operation("glass_particle_new", &recyle_inst::glass_particle_new);
    t.operation("blood_particle_new", &recyle_inst::blood_particle_new);
    t.operation("blood_decal_new", &recyle_inst::blood_decal_new);
}
