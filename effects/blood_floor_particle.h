#pragma once
// blood_floor_particle: on a blood particle system whose particles collide
// (with collision messages on). Every collision event on a surface that can
// take a stain lays one blood decal from the impact-effect pool there, facing
// out of the surface. Players, monster parts, other blood and untagged
// objects take no stain.
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/particles/particle_system.h"

class blood_floor_particle : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::ParticleSystem> part;                    // own system, found at start-up
    std::vector<engine::ParticleCollisionEvent> collisionEvents; // reused for every callback
    engine::Ref<engine::GameObject> recyle_particles_performance; // the pool, tagged "rycle"

    void on_start() override;
    void on_particle_collision(engine::GameObject& other) override;

    // Whether blood landing on an object with this tag leaves a decal.
    static bool takes_stain(std::string_view tag);
};
