/*
 * Clears the saved control layout and logs it; the preference store is the sole thing touched
 * here.
 */
#include "controls/layout_reset.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/prefs/preference_store.h"
#include "state/saved_keys.h"

namespace controls {

void reset_control_layout(engine::PreferenceStore& prefs) {
    // Deleting the flag along with the positions is what makes restore_layout report the control
    // as not customised.
    for (const auto& k : key::control_layout)
        for (std::string_view name : {k.flag, k.x, k.y, k.z}) prefs.delete_key(name);
}

void LayoutReset::ResetLayout() {
    reset_control_layout(prefs());
    log().info("Control layout reset");
}

ENGINE_COMPONENT(LayoutReset, "LayoutReset") { t.operation("ResetLayout", &LayoutReset::ResetLayout); }

} // namespace controls
