#pragma once
// recyle_inst: the impact-effect pool on the scene object tagged "rycle".
// For each kind of effect the scene lays out a fixed set of ready-made
// objects; each call moves the next one (recycle_ring.h) to the hit point,
// turns its forward axis along `rotation_` and plays its particle system and
// sound (decals are only placed). Nothing is created or destroyed per hit.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

class recyle_inst : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> stone_particles;
    int stone_particles_count = 1;
    std::vector<engine::Ref<engine::GameObject>> dirt_particles;
    int dirt_particles_count = 1;
    std::vector<engine::Ref<engine::GameObject>> wood_particles;
    int wood_particles_count = 1;
    std::vector<engine::Ref<engine::GameObject>> metall_particles;
    int metall_particles_count = 1;
    std::vector<engine::Ref<engine::GameObject>> glass_particles;
    int glass_particles_count = 1;
    std::vector<engine::Ref<engine::GameObject>> blood_decals;
    int blood_decals_count = 1;
    std::vector<engine::Ref<engine::GameObject>> blood_particle;
    int blood__particle_count = 1;

    // `position_`: world hit point; `rotation_`: world direction (any length)
    // the effect's forward axis is turned along.
    void stone_particle_new(engine::vec3 position_, engine::vec3 rotation_);
    void dirt_particle_new(engine::vec3 position_, engine::vec3 rotation_);
    void wood_particle_new(engine::vec3 position_, engine::vec3 rotation_);
    void metall_particle_new(engine::vec3 position_, engine::vec3 rotation_);
    void glass_particle_new(engine::vec3 position_, engine::vec3 rotation_);
    void blood_particle_new(engine::vec3 position_, engine::vec3 rotation_);
    // Places a decal; plays nothing.
    void blood_decal_new(engine::vec3 position_, engine::vec3 rotation_);

private:
    void recycle(std::vector<engine::Ref<engine::GameObject>>& slots, int& counter, engine::vec3 position,
                 engine::vec3 direction, bool play);
};
