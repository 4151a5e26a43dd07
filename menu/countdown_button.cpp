/*
 * Runs a reward button's wait from a saved press time: start-up loads the stamp, frames measure it
 * against the device clock, and a press renews it. The button's interactable flag is also the
 * state, so only a disabled button is polled.
 */
#include "menu/countdown_button.h"

#include <string>

#include "menu/countdown.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"

void CountdownButton::on_start() {
    chestButton = game_object().get_component<engine::Button>();
    saved_ = menu::saved_press_time(prefs().get_string_view(key_));
    if (!IsChestReady()) chestButton->interactable = false;
}

void CountdownButton::on_frame() {
    if (chestButton->interactable) return;
    if (IsChestReady()) chestButton->interactable = true;
    else TimerScript();
}

float CountdownButton::remaining() const {
    return menu::remaining_seconds(static_cast<std::uint64_t>(device().local_ticks()), saved_, msToWait);
}

// Writes the ready text as a side effect, so calling it just to test the wait can change the
// label.
bool CountdownButton::IsChestReady() {
    if (!menu::wait_over(remaining())) return false;
    chestTimer->text = ready_text;
    return true;
}

void CountdownButton::TimerScript() { chestTimer->text = menu::button_countdown_text(remaining()); }

void CountdownButton::press() {
    saved_ = static_cast<std::uint64_t>(device().local_ticks());
    prefs().set_string(key_, std::to_string(saved_));
    chestButton->interactable = false;
}
