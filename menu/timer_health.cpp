/*
 * Registers the free health-kit button's fields and operations with the engine; ButtonClick only
 * forwards to press() in the CountdownButton base.
 */
#include "menu/timer_health.h"

#include "platform/core/game_object.h"

ENGINE_COMPONENT(TimerHealth, "TimerHealth") {
    t.field("chestButton", &TimerHealth::chestButton);
    t.field("lastChestOpen1", &TimerHealth::lastChestOpen1);
    t.field("msToWait", &TimerHealth::msToWait);
    t.field("chestTimer", &TimerHealth::chestTimer);
    t.operation("ButtonClick", &TimerHealth::ButtonClick);
    t.operation("TimerScript", &TimerHealth::TimerScript);
}
