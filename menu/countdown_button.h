#pragma once
// CountdownButton: what the four countdown reward buttons share. A press
// saves the device time under the button's own key and disables the button;
// every frame while it waits, its text counts down, and once the wait is
// over the text reads "WATCH ADS" and the button can be pressed again. The
// button grants nothing itself: the scene binds the reward, advert request
// and notice to the same button. The wait runs on the device clock, not game
// time, and survives restarts through the saved key.
#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class CountdownButton : public engine::Component {
public:
    // Fields common to every member, in scene order (the saved time sits
    // between chestButton and msToWait in each member's own field list).
    engine::Ref<engine::Button> chestButton; // the button on this object, taken at start-up
    float msToWait = 14400000.f;             // milliseconds; 4 hours
    engine::Ref<engine::Text> chestTimer;

    static constexpr std::string_view ready_text = "WATCH ADS";

    void on_start() override;
    void on_frame() override;

    // True once the wait is over; then also shows "WATCH ADS".
    bool IsChestReady();
    // Writes the remaining time into chestTimer.
    void TimerScript();

protected:
    CountdownButton(std::string_view key, std::uint64_t& saved) : key_(key), saved_(saved) {}
    // The press: saves the time as decimal ticks and disables the button.
    void press();

private:
    float remaining() const;

    std::string_view key_;
    std::uint64_t& saved_;
};
