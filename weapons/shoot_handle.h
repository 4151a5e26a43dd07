#pragma once
// shoot_handle: resolves every bullet of the low-poly firearms. A firearm
// registers a shot (origin, direction, damage) and relies on nothing back;
// the next frame step resolves all queued shots in registration order, one
// ray cast each, and the surface tag of what the ray meets picks the impact
// effect from the pool and the reaction (shot_rules.h).
//
// Scene errors (a "body" without its damage receiver, a "petrol" object
// without a can, no pool tagged "rycle") are one log line per shot; that
// shot is dropped and the rest still resolve. A wooden prop without a rigid
// body is reported too, but still takes the damage and breaks.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

class recyle_inst;

class shoot_handle : public engine::Component {
public:
    struct add_shoot {
        engine::vec3 pos{0.f}; // world origin
        engine::vec3 rot{0.f}; // world direction, any length
        int dmg = 0;
        add_shoot(engine::vec3 pos_, engine::vec3 rot_, int dmg_) : pos(pos_), rot(rot_), dmg(dmg_) {}
    };

    // Fields, in scene order.
    engine::Ref<engine::GameObject> recyle_particles_performance; // the pool object, found at start-up
    std::vector<add_shoot> added_shoots;                           // shots waiting for the next frame step

    void on_start() override;
    void on_frame() override;

    void register_shoot(engine::vec3 pos, engine::vec3 rot, int dmg);
    void shoot(engine::vec3 pos, engine::vec3 rot, int dmg);

private:
    recyle_inst& pool();
    engine::Ref<recyle_inst> pool_;
};
