/*
 * Counts down through a chain of one-second sequences, each starting the next, while on_frame
 * shows the number and watches for the end.
 */
#include "match/timers.h"

#include <string>

#include "match/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/ui/text.h"

void Timers::on_start() { loose_ = start_sequence(LooseTime()); }

engine::Sequence Timers::LooseTime() {
    co_await engine::wait_seconds(1.f);
    timess = engine::saturating_sub(timess, 1);
    loose_ = start_sequence(LooseTime());
}

void Timers::on_frame() {
    Timess->text = std::to_string(timess);
    if (timess < 0) {
        // loose_ always holds the newest link, so stopping it freezes timess at -1, reached 121
        // seconds after a start at 120.
        loose_.stop();
        GameManager::instance->LevelComplete();
    }
}

ENGINE_COMPONENT(Timers, "Timers") {
    t.field("Timess", &Timers::Timess);
    t.field("timess", &Timers::timess);
    t.field("timerPanel", &Timers::timerPanel);
}
