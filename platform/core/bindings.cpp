#include "platform/core/bindings.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace engine {

void Bindings::invoke() const {
    // Copy: a bound operation may change this very list (a button clearing
    // its own listeners, a scene load).
    const std::vector<Binding> items = items_;
    for (const Binding& b : items) {
        Component* c = b.target.get();
        if (!c || !b.operation) continue;
        c->engine().guarded(*c, [&] { b.operation->invoke(*c, b.argument.value_or(0.f)); });
    }
}

} // namespace engine
