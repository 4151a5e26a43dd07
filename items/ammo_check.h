#pragma once
// AmmoCheck: collects every ammunition item that has been carried and counts
// the shots they hold. Items stay counted after they leave the inventory.
#include <string>
#include <vector>

#include "items/item.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "packages/inventory/inventory.h"

class AmmoCheck : public engine::Component {
public:
    // Fields, in scene order.
    std::string neededAmmoName; // scene data only
    engine::Ref<engine::Inventory> inventory; // found at start-up
    std::vector<engine::Ref<Item>> ammoItems;

    void on_start() override;
    void on_frame() override;
    int CountAmmo() const;
};
