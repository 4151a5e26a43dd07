#pragma once
// HeldWeapon: the framework's side of a weapon pick-up. A component on a
// weapon object that is told when a pick-up (the inventory package's
// WeaponPickup, for one) puts that weapon in the hands; the framework's
// weapons count it as the player's from then on.
namespace engine {

class HeldWeapon {
public:
    virtual ~HeldWeapon() = default;
    virtual void on_picked_up() = 0;
};

} // namespace engine
