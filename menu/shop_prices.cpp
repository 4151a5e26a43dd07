/*
 * Turns a sub-panel and a price into a purchase without keeping any state: the panel picks the
 * table, the price picks the row, and a miss gives an empty optional. One price can thus mean
 * several things: 5000 is 2 grenades, 200 bullets, 2 health kits or the Mp5 key.
 */
#include "menu/shop_prices.h"

#include "state/saved_keys.h"

namespace menu {

namespace {
// Supplies come in three packs at the same prices on each supply panel.
std::optional<int> pack_for(int price, int small, int medium, int large) {
    // Prices match exactly: 7000 gives the medium pack, 7001 gives nothing.
    switch (price) {
    case 5000: return small;
    case 7000: return medium;
    case 10000: return large;
    default: return std::nullopt;
    }
}
} // namespace

std::optional<Purchase> purchase_for(ShopPanel panel, int price) {
    using K = Purchase::Kind;
    switch (panel) {
    case ShopPanel::grenades:
        if (auto n = pack_for(price, 2, 3, 4)) return Purchase{K::grenades, *n};
        return std::nullopt;
    case ShopPanel::bullets:
        if (auto n = pack_for(price, 200, 300, 400)) return Purchase{K::bullets, *n};
        return std::nullopt;
    case ShopPanel::health:
        if (auto n = pack_for(price, 2, 3, 4)) return Purchase{K::health_kits, *n};
        return std::nullopt;
    case ShopPanel::weapons:
        switch (price) {
        case 1000: return Purchase{K::weapon, 1, key::Pistol};
        case 4000: return Purchase{K::weapon, 1, key::M146};
        case 5000: return Purchase{K::weapon, 1, key::Mp5};
        case 6000: return Purchase{K::weapon, 1, key::Pistol}; // a second pistol price
        case 7000: return Purchase{K::weapon, 1, key::ShotGun};
        case 8000: return Purchase{K::weapon, 1, key::Sniper};
        default: return std::nullopt;
        }
    case ShopPanel::none: return std::nullopt;
    }
    // Reached only if panel holds a value outside the enumerators, since each case above returns.
    return std::nullopt;
}

} // namespace menu
