#pragma once
// The engine's record of one pooled copy (Engine::instantiate_pooled): the
// template it was made from, and what it keeps of itself while in use
// (components and objects destroyed inside it, components added and lost)
// and while parked (its objects, out of the scene).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace engine {

struct PooledCopy {
    Ref<GameObject> source;             // the template's root; null once it is gone
    const GameObject* source_ptr = nullptr;
    GameObject* root = nullptr;
    bool parked = false;
    bool never_live = false;            // made straight into the pool (Engine::reserve_pooled)
    std::uint64_t parked_after = 0;     // reusable once the engine's lists are cleaned after this
    std::vector<std::unique_ptr<GameObject>> kept; // its objects while parked, in tree order

    struct RetiredComponent {
        GameObject* owner;
        std::size_t index;
        std::unique_ptr<Component> component;
    };
    std::vector<RetiredComponent> retired_components;
    struct RetiredObject {
        GameObject* object; // still in the engine's object list, marked destroyed
        GameObject* parent;
        std::size_t index;
    };
    std::vector<RetiredObject> retired_objects;
    // Components added at run time, taken off when parked, for add_component.
    std::vector<std::unique_ptr<Component>> spares;
};

} // namespace engine
