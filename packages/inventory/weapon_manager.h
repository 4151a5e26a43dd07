#pragma once
// WeaponManager and WeaponPickup: the inventory package's weapons.
//
// WeaponManager holds the weapon objects of the player's hands (usually under
// its camera), each named after its weapon. equip(name) makes that one active
// and the others inactive; an unknown name is one log line and changes
// nothing. WeaponPickup is a weapon lying in the world: PickUp() equips
// `weaponName` through the scene's weapon manager (or the one set in
// `manager`), tells the weapon object's HeldWeapon components, and removes
// the pick-up from the world; a weapon the manager does not hold leaves the
// pick-up where it is. `description` is for tooltips.
#include <string>
#include <string_view>
#include <vector>

#include "packages/fps/weapon_pickup_point.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace engine {

class WeaponManager : public Component {
public:
    // Fields, in scene order.
    std::vector<Ref<GameObject>> weapons;
    std::string current; // the weapon in the hands; empty when none

    void on_start() override;

    bool equip(std::string_view weapon_name);
    bool has_weapon(std::string_view weapon_name) const;
    // The weapon object of that name, or null.
    GameObject* weapon(std::string_view weapon_name) const;
};

class WeaponPickup : public WeaponPickupPoint {
public:
    // Fields, in scene order.
    std::string weaponName;
    Ref<WeaponManager> manager; // found at start-up when not set
    std::string description;

    void on_start() override;
    void PickUp() override;
    bool taken() const override { return taken_; }
    void lay_down(std::string_view weapon_name, std::string_view text) override {
        weaponName = weapon_name;
        description = text;
    }

private:
    bool taken_ = false;
};

} // namespace engine
