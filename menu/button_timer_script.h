#pragma once
// ButtonTimerScript: a generic countdown reward button. Waits under "LastButtonOpen".
#include <cstdint>

#include "menu/countdown_button.h"
#include "state/saved_keys.h"

class ButtonTimerScript : public CountdownButton {
public:
    std::uint64_t lastChestOpen = 0; // ticks of the last press

    ButtonTimerScript() : CountdownButton(key::LastButtonOpen, lastChestOpen) {}
    void ButtonClick() { press(); }
};
