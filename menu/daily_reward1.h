#pragma once
// DailyReward1: the daily chest without a countdown. It can be opened
// whenever the scene leaves its button interactable, once per load of the
// scene (a press disables it until the next load). Shares "LastChestOpen"
// with DailyReward.
#include <cstdint>
#include <string_view>

#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class DailyReward1 : public engine::Component {
public:
    // Fields, in scene order.
    float MsToWait = 5000.f; // milliseconds
    engine::Ref<engine::Text> ChestTimer;
    engine::Ref<engine::Button> ChestButton; // the button on this object, taken at start-up
    std::uint64_t lastchestopen = 0;         // ticks of the last press

    static engine::Ref<DailyReward1> instance;
    static constexpr std::string_view ready_text = "Ready!";

    void on_start() override;

    void ChestClick();
    // The wait is over; then shows "Ready!" and clears "No_ADS". Nothing in
    // the game calls it: it stays for scene bindings.
    bool isChestReady();
};
