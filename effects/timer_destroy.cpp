/*
 * Schedules delayed destroys once, in on_start, and keeps no clock of its own.
 */
#include "effects/timer_destroy.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"

void timer_destroy::on_start() {
    // `ticks` is read only here, so later changes have no effect.
    const float delay = static_cast<float>(delay_seconds(ticks));
    engine().destroy(game_object(), delay);
    if (!multipy_timer) return;
    for (const auto& o : to_destory)
        if (o) engine().destroy(*o, delay);
}

ENGINE_COMPONENT(timer_destroy, "timer_destroy") {
    t.field("ticks", &timer_destroy::ticks);
    t.field("to_destory", &timer_destroy::to_destory);
    t.field("multipy_timer", &timer_destroy::multipy_timer);
}
