/*
 * Gives ammunition and one stored grenade to the first player contact, then removes the box.
 */
#include "packages/fps/fps_ammo_pickup.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_keys.h"
#include "packages/fps/fps_weapon.h"
#include "platform/physics/collider.h"
#include "platform/prefs/preference_store.h"

namespace fps {

void FpsAmmoPickup::on_trigger_enter(engine::Collider& other) {
    if (taken_ || !other.game_object().compare_tag("Player")) return;
    // Set before the rewards, so another player collider entering before the box is gone collects
    // nothing.
    taken_ = true;
    // With a grenade in hand no rounds are added, yet the box is still used up. The saturating sum
    // stops at the integer limit instead of overflowing.
    if (FpsWeapon* w = framework(engine()).current_weapon(); w && !w->isGrenade) w->ammo = engine::saturating_add(w->ammo, ammo);
    prefs().set_int(keys::grenade, engine::saturating_add(prefs().get_int(keys::grenade), 1));
    engine().destroy(game_object());
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsAmmoPickup, "FpsAmmoPickup") { t.field("ammo", &fps::FpsAmmoPickup::ammo); }
