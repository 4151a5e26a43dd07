/*
 * Keeps one of a list of weapon objects active and lets a pick-up in the world switch to its own
 * weapon. Lookups go by object name through weapon(), and equip() checks the name before it
 * switches anything, so a refused name leaves the hands as they were. PickUp() marks the pick-up
 * taken only after equip() has succeeded.
 */
#include "packages/inventory/weapon_manager.h"

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "packages/fps/held_weapon.h"

namespace engine {

void WeaponManager::on_start() {
    // With an empty name equip() is skipped, so no warning is logged and the weapon objects keep
    // their active state.
    if (!current.empty()) equip(current);
}

GameObject* WeaponManager::weapon(std::string_view weapon_name) const {
    for (const auto& w : weapons)
        if (w && w->name() == weapon_name) return w.get();
    return nullptr;
}

bool WeaponManager::has_weapon(std::string_view weapon_name) const { return weapon(weapon_name) != nullptr; }

bool WeaponManager::equip(std::string_view weapon_name) {
    if (!has_weapon(weapon_name)) {
        log().warning(fmt::format("WeaponManager on '{}': no weapon named '{}'", game_object().path(), weapon_name));
        return false;
    }
    for (const auto& w : weapons)
        if (w) w->set_active(w->name() == weapon_name);
    current.assign(weapon_name);
    return true;
}

void WeaponPickup::on_start() {
    if (!manager) manager = engine().find_object_of_type<WeaponManager>();
}

void WeaponPickup::PickUp() {
    // Taken once: the pick-up leaves at the end of the frame, and a second
    // call in the same frame (the use key and the pick-up key) does nothing.
    if (taken_ || !manager->equip(weaponName)) return;
    // Set before the hooks run, so an on_picked_up() that calls PickUp() again gets no further
    // than the test above.
    taken_ = true;
    for (const auto& c : manager->weapon(weaponName)->components())
        if (auto* held = dynamic_cast<HeldWeapon*>(c.get()); held && c->alive()) held->on_picked_up();
    engine().destroy(game_object());
}

ENGINE_COMPONENT(WeaponManager, "WeaponManager") {
    t.field("weapons", &WeaponManager::weapons);
    t.field("current", &WeaponManager::current);
}

ENGINE_COMPONENT(WeaponPickup, "WeaponPickup") {
    t.field("weaponName", &WeaponPickup::weaponName);
    t.field("manager", &WeaponPickup::manager);
    t.field("description", &WeaponPickup::description);
    t.operation("PickUp", &WeaponPickup::PickUp);
}

} // namespace engine
