#pragma once
// HeldWeapon: a component on one of a WeaponManager's weapon objects that is
// told when a pick-up puts that weapon in the hands (the first-person
// framework's weapons count it as the player's from then on).
namespace engine {

class HeldWeapon {
public:
    virtual ~HeldWeapon() = default;
    virtual void on_picked_up() = 0;
};

} // namespace engine
