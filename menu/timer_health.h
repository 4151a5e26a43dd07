#pragma once
// TimerHealth: the free health-kit countdown button. Waits under "LastButtonOpen1".
#include <cstdint>

#include "menu/countdown_button.h"
#include "state/saved_keys.h"

class TimerHealth : public CountdownButton {
public:
    std::uint64_t lastChestOpen1 = 0; // ticks of the last press

    TimerHealth() : CountdownButton(key::LastButtonOpen1, lastChestOpen1) {}
    void ButtonClick() { press(); }
};
