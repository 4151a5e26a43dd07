/*
 * Finds what takes a hit by checking the struck object first and then each parent, so the nearest
 * enabled Damageable wins.
 */
#include "packages/fps/damage.h"

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace fps {

Damageable* find_damageable(engine::GameObject& object) {
    for (engine::GameObject* o = &object; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* d = dynamic_cast<Damageable*>(c.get()); d && c->is_active_and_enabled()) return d;
    return nullptr;
}

} // namespace fps
