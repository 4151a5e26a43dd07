/*
 * Runs the first-play overlay: it either hides at start-up or keeps its callouts over the
 * controls, frame by frame, until a tap. Dismissing stores the shown key, which the next start-up
 * reads.
 */
#include "controls/controls_hint.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/rect_transform.h"

namespace controls {

void ControlsHint::on_start() {
    if (prefs().get_int(controls_hint_shown_key) == 1) {
        game_object().set_active(false);
        return;
    }
    place_callouts();
}

void ControlsHint::on_frame() {
    const engine::Input& in = input();
    bool tapped = in.pointer_down();
    // Touches are checked besides the pointer, so a second finger landing counts as a tap too.
    for (const engine::Touch& t : in.touches()) tapped = tapped || t.began;
    if (tapped) {
        Dismiss();
        return;
    }
    place_callouts();
}

void ControlsHint::Dismiss() {
    prefs().set_int(controls_hint_shown_key, 1);
    game_object().set_active(false);
    log().info("Controls hint dismissed");
}

void ControlsHint::place_callouts() {
    // Controls and callouts pair up by index; extra entries in the longer list are ignored.
    const std::size_t n = std::min(controls.size(), callouts.size());
    for (std::size_t i = 0; i < n; ++i) {
        engine::GameObject* callout = callouts[i].get();
        if (!callout) continue;
        engine::GameObject* control = controls[i].get();
        const auto* from = control ? control->get_component<engine::RectTransform>() : nullptr;
        // A callout is hidden while its control is gone, inactive or has no rectangle to measure,
        // and comes back once that changes.
        const bool shown = from && control->active_in_hierarchy();
        if (callout->active_self() != shown) callout->set_active(shown);
        auto* to = callout->get_component<engine::RectTransform>();
        if (!shown || !to) continue;
        // Where the control is drawn, not where its position says.
        const engine::ScreenRect r = from->screen_rect();
        const engine::vec3 scale = callout->lossy_scale();
        callout->set_position({r.center().x, r.center().y, callout->position().z});
        // With the pivot in the middle, the position set above is the callout's centre.
        to->pivotX = to->pivotY = 0.5f;
        // The rectangle is in screen pixels but width is multiplied by the callout's scale when
        // drawn: 200 pixels at scale 2 needs a width of 100. A zero scale skips the division.
        to->width = scale.x != 0.f ? r.size.x / scale.x : r.size.x;
        to->height = scale.y != 0.f ? r.size.y / scale.y : r.size.y;
    }
}

ENGINE_COMPONENT(ControlsHint, "ControlsHint") {
    t.field("controls", &ControlsHint::controls);
    t.field("callouts", &ControlsHint::callouts);
    t.operation("Dismiss", &ControlsHint::Dismiss);
}

} // namespace controls
