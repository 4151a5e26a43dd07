#pragma once
// DailyReward: the daily chest with a countdown. A press gives 100 coins, a
// health kit and a grenade, saves the time under "LastChestOpen" and goes
// back to the main panel; the chest then waits MsToWait on the device clock,
// counting down, and shows "Ready!" when it can be opened again.
#include <cstdint>
#include <string_view>

#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class DailyReward : public engine::Component {
public:
    // Fields, in scene order.
    float MsToWait = 5000.f; // milliseconds
    engine::Ref<engine::Text> ChestTimer;
    engine::Ref<engine::Button> ChestButton; // the button on this object, taken at start-up
    std::uint64_t lastchestopen = 0;         // ticks of the last press

    static constexpr std::string_view ready_text = "Ready!";

    void on_start() override;
    void on_frame() override;

    void ChestClick();
    bool isChestReady();
};

namespace menu {
// The chest press shared by both chests: save the time, disable the button,
// grant through the shop and return to the main panel.
void open_daily_chest(engine::Component& chest, std::uint64_t& saved, engine::Ref<engine::Button>& button);
// Remaining seconds of a chest's wait from the device clock.
float chest_remaining(const engine::Component& chest, std::uint64_t saved, float ms_to_wait);
} // namespace menu
