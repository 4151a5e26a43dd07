/*
 * Delivers a click to the scene's bindings and the listeners added from code, and picks the tint
 * for a state.
 */
#include "platform/ui/button.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"

namespace engine {

bool Button::click() {
    if (!is_active_and_enabled() || !interactable) return false;
    // Runs before the copy below is taken, so a listener added by a binding already hears this
    // click; one added by a listener waits for the next.
    onClick.invoke(this);
    // A listener may clear the list; run a copy.
    const auto listeners = listeners_;
    for (const auto& l : listeners) engine().guarded(*this, l);
    return true;
}

vec4 Button::tint(State state) const {
    // Tested before the state, so a pressed button switched off shows disabledColor.
    if (!interactable) return disabledColor;
    switch (state) {
    case State::highlighted: return highlightedColor;
    case State::pressed: return pressedColor;
    case State::disabled: return disabledColor;
    case State::normal: break;
    }
    return normalColor;
}

ENGINE_COMPONENT(Button, "Button") {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.field("normalColor", &Button::normalColor);
    t.field("highlightedColor", &Button::highlightedColor);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.operation("click", &Button::click_operation);
}

} // namespace engine
