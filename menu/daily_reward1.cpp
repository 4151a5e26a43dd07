/*
 * Opens the daily chest through the press routine and stamp it shares with DailyReward. There is
 * no frame step, so the wait is not polled and a press leaves the button disabled.
 */
#include "menu/daily_reward1.h"

#include "menu/countdown.h"
#include "menu/daily_reward.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
#include "state/saved_keys.h"

engine::Ref<DailyReward1> DailyReward1::instance;

void DailyReward1::on_start() {
    instance = this;
    ChestButton = game_object().get_component<engine::Button>();
    lastchestopen = menu::saved_press_time(prefs().get_string_view(key::LastChestOpen));
}

bool DailyReward1::isChestReady() {
    // A wait still running returns here, before the text or the saved flag is touched.
    if (!menu::wait_over(menu::chest_remaining(*this, lastchestopen, MsToWait))) return false;
    ChestTimer->text = ready_text;
    prefs().set_int(key::No_ADS, 0);
    return true;
}

// Does not consult isChestReady; the button's interactable state is the only gate.
void DailyReward1::ChestClick() { menu::open_daily_chest(*this, lastchestopen, ChestButton); }

ENGINE_COMPONENT(DailyReward1, "DailyReward1") {
    t.field("MsToWait", &DailyReward1::MsToWait);
    t.field("ChestTimer", &DailyReward1::ChestTimer);
    t.field("ChestButton", &DailyReward1::ChestButton);
    t.field("lastchestopen", &DailyReward1::lastchestopen);
    t.operation("ChestClick", &DailyReward1::ChestClick);
}
