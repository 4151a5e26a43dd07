/*
 * Runs the countdown chest and holds the press routine both daily chests use. Start-up reads the
 * saved stamp, frames count down while the button is disabled, and a press renews the stamp,
 * grants the supplies and changes panel.
 */
#include "menu/daily_reward.h"

#include <string>

#include "menu/countdown.h"
#include "menu/deduction_money.h"
#include "menu/main_menu_ui.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
#include "state/saved_keys.h"

namespace menu {

// `saved` is the caller's own field, so the running countdown and the stored stamp restart from
// the same tick. The grants go through the two `instance` handles, which are set in on_start, so
// the shop and menu components must have started before a press.
void open_daily_chest(engine::Component& chest, std::uint64_t& saved, engine::Ref<engine::Button>& button) {
    saved = static_cast<std::uint64_t>(chest.device().local_ticks());
    chest.prefs().set_string(key::LastChestOpen, std::to_string(saved));
    button->interactable = false;
    DeductionMoney::instance->GiveCoin(100);
    DeductionMoney::instance->TransferHealth(1);
    DeductionMoney::instance->GiveGrenade(1);
    MainMenuUI::instance->BacktoMainMenuPan();
}

float chest_remaining(const engine::Component& chest, std::uint64_t saved, float ms_to_wait) {
    return remaining_seconds(static_cast<std::uint64_t>(chest.device().local_ticks()), saved, ms_to_wait);
}

} // namespace menu

void DailyReward::on_start() {
    ChestButton = game_object().get_component<engine::Button>();
    lastchestopen = menu::saved_press_time(prefs().get_string_view(key::LastChestOpen));
    if (!isChestReady()) ChestButton->interactable = false;
}

void DailyReward::on_frame() {
    if (ChestButton->interactable) return;
    // With the default 5000 ms wait, a frame 3 s after the press has 2 s left and reads "0h 00m
    // 02s".
    if (isChestReady()) ChestButton->interactable = true;
    else ChestTimer->text = menu::chest_countdown_text(menu::chest_remaining(*this, lastchestopen, MsToWait));
}

bool DailyReward::isChestReady() {
    if (!menu::wait_over(menu::chest_remaining(*this, lastchestopen, MsToWait))) return false;
    ChestTimer->text = ready_text;
    return true;
}

void DailyReward::ChestClick() { menu::open_daily_chest(*this, lastchestopen, ChestButton); }

ENGINE_COMPONENT(DailyReward, "DailyReward") {
    t.field("MsToWait", &DailyReward::MsToWait);
    t.field("ChestTimer", &DailyReward::ChestTimer);
    t.field("ChestButton", &DailyReward::ChestButton);
    t.field("lastchestopen", &DailyReward::lastchestopen);
    t.operation("ChestClick", &DailyReward::ChestClick);
}
