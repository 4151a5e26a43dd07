#include "platform/ui/button.h"

#include "platform/core/engine.h"

namespace engine {

bool Button::click() {
    if (!is_active_and_enabled() || !interactable) return false;
    onClick.invoke();
    // A listener may clear the list; run a copy.
    const auto listeners = listeners_;
    for (const auto& l : listeners) engine().guarded(*this, l);
    return true;
}

ENGINE_COMPONENT(Button, "Button") {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.operation("click", &Button::click_operation);
}

} // namespace engine
