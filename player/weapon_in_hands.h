#pragma once
// weapon_in_hands: what the controller asks of the weapon it takes up or
// puts away. The weapons (weapons/hand_weapon.h) implement it, so the
// controller knows no weapon type and the weapons build on the player.
#include <functional>
#include <string_view>

class weapon_in_hands {
public:
    virtual ~weapon_in_hands() = default;
    // Taken into the hands: ammunition, sights and sounds made ready. The
    // axe has nothing to make ready.
    virtual void set_up() {}
    // Put away: it stops firing, aiming and playing.
    virtual void turn_off_weapon() = 0;
    // The rounds in the magazine and in reserve, for the HUD; false for a
    // weapon that has none (the axe).
    virtual bool ammo_counts(int& /*magazine*/, int& /*reserve*/) const { return false; }
    // Mounts the attachment pick-up `id` when this weapon takes it; what it
    // pushes off is handed to `drop` by ID. False (and nothing changes) for
    // an ID this weapon does not take.
    virtual bool mount(std::string_view /*id*/, const std::function<void(std::string_view)>& /*drop*/) { return false; }
};
