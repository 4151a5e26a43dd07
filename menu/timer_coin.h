#pragma once
// TimerCoin: the free coins countdown button. Waits under "LastButtonOpen2".
#include <cstdint>

#include "menu/countdown_button.h"
#include "state/saved_keys.h"

class TimerCoin : public CountdownButton {
public:
    std::uint64_t lastChestOpen2 = 0; // ticks of the last press

    TimerCoin() : CountdownButton(key::LastButtonOpen2, lastChestOpen2) {}
    void ButtonClick2() { press(); }
};
