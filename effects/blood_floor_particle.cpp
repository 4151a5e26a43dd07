/*
 * Turns the collision events of a particle system into decals. The system and the pool object are
 * looked up once in on_start, and each collision callback then filters by tag and passes hit
 * points and normals to the pool.
 */
#include "effects/blood_floor_particle.h"

#include "effects/recyle_inst.h"
#include "platform/engine/engine.h"

void blood_floor_particle::on_start() {
    part = game_object().get_component<engine::ParticleSystem>();
    collisionEvents.clear();
    recyle_particles_performance = engine().find_with_tag("rycle");
}

// The comparison is exact and case-sensitive.
bool blood_floor_particle::takes_stain(std::string_view tag) {
    return tag != "Untagged" && tag != "body" && tag != "Player" && tag != "blood";
}

void blood_floor_particle::on_particle_collision(engine::GameObject& other) {
    const int n = part->get_collision_events(other, collisionEvents);
    if (n == 0 || !takes_stain(other.tag())) return;
    // Fetched after the tag test, so collisions that leave no stain never touch the pool.
    recyle_inst& pool = *engine::Ref<recyle_inst>(recyle_particles_performance->get_component<recyle_inst>());
    // Bounded by the returned count, not by the size of the reused vector.
    for (int i = 0; i < n; ++i) {
        const engine::ParticleCollisionEvent& ev = collisionEvents[static_cast<std::size_t>(i)];
        pool.blood_decal_new(ev.intersection, ev.normal);
    }
}

ENGINE_COMPONENT(blood_floor_particle, "blood_floor_particle") {
    t.field("part", &blood_floor_particle::part);
    t.field("recyle_particles_performance", &blood_floor_particle::recyle_particles_performance);
}
