#pragma once
// WeaponPickupPoint: the framework's side of a weapon lying in the world.
// The player takes the nearest one in reach (PickUpWeapon) and leaves a
// dropped weapon as one (DropWeapon); the inventory package's WeaponPickup
// is the one scenes use. The framework knows no more of the package.
#include <string_view>

#include "platform/core/component.h"

namespace engine {

class WeaponPickupPoint : public Component {
public:
    // Puts the weapon in the hands; nothing when it was taken already.
    virtual void PickUp() = 0;
    virtual bool taken() const = 0;
    // What a dropped weapon leaves lying here: the weapon object's name, and
    // the text tooltips show for it.
    virtual void lay_down(std::string_view weapon_name, std::string_view description) = 0;
};

} // namespace engine
