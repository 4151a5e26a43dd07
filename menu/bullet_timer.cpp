/*
 * Registers the bullet button for the scene; the countdown runs in the base class, which updates
 * lastChestOpen3 through a reference.
 */
#include "menu/bullet_timer.h"

#include "platform/core/game_object.h"

ENGINE_COMPONENT(BulletTimer, "BulletTimer") {
    t.field("chestButton", &BulletTimer::chestButton);
    t.field("lastChestOpen3", &BulletTimer::lastChestOpen3);
    t.field("msToWait", &BulletTimer::msToWait);
    t.field("chestTimer", &BulletTimer::chestTimer);
    t.operation("ButtonClick3", &BulletTimer::ButtonClick3);
    t.operation("TimerScript", &BulletTimer::TimerScript);
}
