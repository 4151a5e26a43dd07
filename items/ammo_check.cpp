/*
 * Gathers ammunition items from the inventory frame by frame and sums their shots on request. The
 * list only grows here, and the sum reads each item's current ammo.
 */
#include "items/ammo_check.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"

void AmmoCheck::on_start() { inventory = engine().find_object_of_type<engine::Inventory>(); }

void AmmoCheck::on_frame() {
    for (const auto& carried : inventory->items()) {
        auto* item = dynamic_cast<Item*>(carried.get());
        if (!item || item->type != ItemType::ammo) continue;
        // Compared by identity: a carried item comes past every frame and must be listed once,
        // while two items with equal data both count.
        if (std::none_of(ammoItems.begin(), ammoItems.end(), [&](const engine::Ref<Item>& r) { return r.get() == item; }))
            ammoItems.emplace_back(item);
    }
}

int AmmoCheck::CountAmmo() const {
    // Items holding 30 and 12 shots give 42; a sum too large for int stops at the limit.
    int total = 0;
    // An item destroyed since it was counted no longer holds anything.
    for (const auto& item : ammoItems)
        if (item) total = engine::saturating_add(total, item->ammo);
    return total;
}

ENGINE_COMPONENT(AmmoCheck, "AmmoCheck") {
    t.field("neededAmmoName", &AmmoCheck::neededAmmoName);
    t.field("inventory", &AmmoCheck::inventory);
    t.field("ammoItems", &AmmoCheck::ammoItems);
    t.operation("CountAmmo", &AmmoCheck::CountAmmo);
}
