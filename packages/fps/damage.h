#pragma once
// Damage between the framework's weapons and whatever they hit: a component
// that can be hurt derives from Damageable as well as from Component. Shots
// and explosions look for one on the object hit, then up its parents.
#include "platform/core/math.h"

namespace engine {
class GameObject;
}

namespace fps {

struct Hit {
    int damage = 0;             // hit points, before any body-part multiplier
    engine::vec3 point{0.f};    // world position where it landed
    engine::vec3 from{0.f};     // where the shot or blast came from
    bool explosion = false;
    bool by_player = false;
};

class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void apply_damage(const Hit& hit) = 0;
};

// The first enabled Damageable on `object` or its parents, or null.
Damageable* find_damageable(engine::GameObject& object);

} // namespace fps
