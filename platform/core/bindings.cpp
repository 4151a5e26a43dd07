#include "platform/core/bindings.h"

#include <fmt/format.h>

#include "platform/core/runtime.h"
#include "platform/core/registry.h"

namespace engine {

namespace {

// Whose log to write to: the owner's, else any target still there.
Runtime* runtime_of(const Component* owner, const std::vector<Binding>& items) {
    if (owner) return &owner->runtime();
    for (const Binding& b : items)
        if (const Component* c = b.target.get()) return &c->runtime();
    return nullptr;
}

std::string owner_name(const Component* owner) {
    return owner ? fmt::format(" of '{}'", owner->game_object().path()) : std::string();
}

} // namespace

void Bindings::invoke(const Component* owner) const {
    if (running_) {
        if (Runtime* e = runtime_of(owner, items_))
            e->log().warning(fmt::format("bindings{}: a chain of calls came back to them while they run; cut there",
                                         owner_name(owner)));
        return;
    }
    running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    // Copy: a bound operation may change this very list (a button clearing
    // its own listeners, a scene load).
    const std::vector<Binding> items = items_;
    for (const Binding& b : items) {
        Component* c = b.target.get();
        if (!b.operation) continue;
        if (!c) {
            if (Runtime* e = runtime_of(owner, items))
                e->log().warning(fmt::format("bindings{}: '{}' is gone; its {} is skipped", owner_name(owner),
                                             b.target_path, b.operation->name));
            continue;
        }
        c->runtime().guarded(*c, [&] { b.operation->invoke_args(*c, b.arguments); });
    }
}

} // namespace engine
