#pragma once
// A reference to a template (a reusable object tree in assets/templates),
// made into scene objects with Engine::instantiate.
#include <string>

#include "platform/core/handle.h"

namespace engine {

class GameObject;

struct TemplateRef {
    std::string name;
    Ref<GameObject> root; // the template's own, never-active root object

    explicit operator bool() const { return root != nullptr; }
};

} // namespace engine
