/*
 * Copies the panel's state in the hierarchy to the target, calling set_active only when the
 * target's own flag differs.
 */
#include "platform/ui/active_with.h"

#include "platform/core/registry.h"

namespace engine {

void ActiveWith::follow() {
    const bool shown = panel->active_in_hierarchy();
    if (target->active_self() != shown) target->set_active(shown);
}

ENGINE_COMPONENT(ActiveWith, "ActiveWith") {
    t.field("target", &ActiveWith::target);
    t.field("panel", &ActiveWith::panel);
}

} // namespace engine
