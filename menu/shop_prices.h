#pragma once
// What a price buys in the shop. Buy buttons pass only a price; the open
// sub-panel decides what that price means. Pure, so it is tested without a
// scene.
#include <optional>
#include <string_view>

namespace menu {

enum class ShopPanel { none, grenades, health, weapons, bullets };

struct Purchase {
    enum class Kind { grenades, health_kits, bullets, weapon };
    Kind kind;
    int amount = 0;                // grenades, kits or bullets granted
    std::string_view weapon_key{}; // the weapon's ownership key (weapon kind)
};

// None when the price buys nothing in that panel.
std::optional<Purchase> purchase_for(ShopPanel panel, int price);

} // namespace menu
