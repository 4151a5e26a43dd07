#pragma once
// BulletTimer: the free bullets countdown button. Waits under "LastButtonOpen3".
#include <cstdint>

#include "menu/countdown_button.h"
#include "state/saved_keys.h"

class BulletTimer : public CountdownButton {
public:
    std::uint64_t lastChestOpen3 = 0; // ticks of the last press

    BulletTimer() : CountdownButton(key::LastButtonOpen3, lastChestOpen3) {}
    void ButtonClick3() { press(); }
};
