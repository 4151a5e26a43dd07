/*
 * Registers the generic button for the scene; ButtonClick leads to the base class's press, which
 * stores the new time in lastChestOpen by reference.
 */
#include "menu/button_timer_script.h"

#include "platform/core/game_object.h"

ENGINE_COMPONENT(ButtonTimerScript, "ButtonTimerScript") {
    t.field("chestButton", &ButtonTimerScript::chestButton);
    t.field("lastChestOpen", &ButtonTimerScript::lastChestOpen);
    t.field("msToWait", &ButtonTimerScript::msToWait);
    t.field("chestTimer", &ButtonTimerScript::chestTimer);
    t.operation("ButtonClick", &ButtonTimerScript::ButtonClick);
    t.operation("TimerScript", &ButtonTimerScript::TimerScript);
}
