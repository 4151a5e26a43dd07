#pragma once
// UiBack: says what "back" means on a panel. While the panel is the topmost
// one with focusable buttons, Escape or the pad's B button presses `button`
// (through the same click a pointer makes), so every panel's way back stays
// the one its Back, Close or Resume button already has.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {

class GameObject;

class UiBack : public Component {
public:
    // Fields, in scene order.
    Ref<GameObject> button; // an object with a Button, usually inside this panel
};

} // namespace engine
