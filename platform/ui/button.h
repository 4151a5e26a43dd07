#pragma once
// Button: a clickable UI element. Clicks call the scene's bindings, then the
// listeners added from code. Only an active, interactable button reacts.
// The pointer reaches it through a RectTransform on the same object (see
// UiSystem); click() is the direct call, with no hit testing.
#include <functional>
#include <vector>

#include "platform/core/bindings.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Button : public Component {
public:
    // Fields, in scene order.
    bool interactable = true;
    Bindings onClick;
    // Tints multiplied into the colour of the Image on the same object, by
    // state (see tint()).
    vec4 normalColor{1.f, 1.f, 1.f, 1.f};
    vec4 highlightedColor{0.92f, 0.92f, 0.92f, 1.f};
    vec4 pressedColor{0.7f, 0.7f, 0.7f, 1.f};
    vec4 disabledColor{0.55f, 0.55f, 0.55f, 0.6f};

    enum class State { normal, highlighted, pressed, disabled };
    // The tint for a state; not interactable is always disabled.
    vec4 tint(State state) const;

    // Listeners added from code run after the scene's bindings, in the order
    // added.
    void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void remove_all_listeners() { listeners_.clear(); }
    std::size_t listener_count() const { return listeners_.size(); }

    // A click as the pointer delivers it; false when the button cannot react.
    bool click();
    void click_operation() { click(); }

private:
    std::vector<std::function<void()>> listeners_;
};

} // namespace engine
