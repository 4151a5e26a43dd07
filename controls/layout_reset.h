#pragma once
// LayoutReset: the "reset layout" button's handler in a customisation panel.
// ResetLayout() deletes every saved control place (the three position keys
// and the "Customized" flag of each of the eleven controls) from the
// preference store and logs "Control layout reset". Each control's drag or
// restore component then puts it back where the scene has it (in this frame
// or the next, by the order the components run), in the panel and in play.
#include "platform/core/component.h"

namespace engine {
class PreferenceStore;
}

namespace controls {

// Deletes the saved layout of all eleven controls; no other key.
void reset_control_layout(engine::PreferenceStore& prefs);

class LayoutReset : public engine::Component {
public:
    void ResetLayout();
};

} // namespace controls
