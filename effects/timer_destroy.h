#pragma once
// timer_destroy: removes its own scene object (and, with multipy_timer, the
// objects of to_destory) a fixed delay after its start-up. Creators may set
// `ticks` right after making the object, before its start-up runs.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

class timer_destroy : public engine::Component {
public:
    // Delay in hundredths of a second; only whole seconds count (250 is 2 s).
    int ticks = 0;
    std::vector<engine::Ref<engine::GameObject>> to_destory;
    bool multipy_timer = false;

    void on_start() override;

    // The delay `ticks` stands for, in whole seconds.
    static int delay_seconds(int ticks) { return ticks / 100; }
};
