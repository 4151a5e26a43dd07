/*
 * Registers the free coins button's fields and operations with the engine; ButtonClick2 only
 * forwards to press() in the CountdownButton base.
 */
#include "menu/timer_coin.h"

#include "platform/core/game_object.h"

ENGINE_COMPONENT(TimerCoin, "TimerCoin") {
    t.field("chestButton", &TimerCoin::chestButton);
    t.field("lastChestOpen2", &TimerCoin::lastChestOpen2);
    t.field("msToWait", &TimerCoin::msToWait);
    t.field("chestTimer", &TimerCoin::chestTimer);
    t.operation("ButtonClick2", &TimerCoin::ButtonClick2);
    t.operation("TimerScript", &TimerCoin::TimerScript);
}
