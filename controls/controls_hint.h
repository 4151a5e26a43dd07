#pragma once
// ControlsHint: the overlay that shows a new player the on-screen controls
// the first time a level is played. It lives on the overlay object, which
// the scene leaves active: at start-up the overlay hides itself at once when
// the hint was seen before (the integer key "ControlsHintShown" is 1). While
// it shows, each callout sits over its control where that control is drawn
// (its saved place, kept on screen), and the first tap or click anywhere
// dismisses it for good. The overlay never catches the pointer, so that tap
// also reaches the game.
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace controls {

inline constexpr std::string_view controls_hint_shown_key = "ControlsHintShown";

class ControlsHint : public engine::Component {
public:
    // Fields, in scene order: the in-play controls and, for each, the
    // callout that marks it (a rectangle with its caption).
    std::vector<engine::Ref<engine::GameObject>> controls;
    std::vector<engine::Ref<engine::GameObject>> callouts;

    void on_start() override;
    void on_frame() override;

    // Hides the overlay and notes that the hint was seen.
    void Dismiss();

private:
    void place_callouts();
};

} // namespace controls
