#pragma once
// Inventory: the carried items of the player, a fixed number of slots and a
// simple screen that lists them.
//
// Contract:
//   - give_item(item): with a free slot, the item joins the carried list (in
//     the order taken) and the screen, its scene object is made inactive (it
//     leaves the world) and its pick-up event is raised; true. With no free
//     slot nothing changes; false. An item already carried is not taken twice.
//   - items(): the carried items, oldest first. An item whose object was
//     destroyed drops out of the list.
//   - UseSlot(n): raises the use event of the item in slot n (0-based).
//   - Toggle(), or `toggleKey` going down: shows or hides `screen`.
// Scene data: "slotCount" (12), "screen" (an object, usually inactive),
// "slotTexts" (texts filled with the carried items' titles, in order),
// "toggleKey" (a key code; default 105, the I key).
#include <cstddef>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/input/key_code.h"
#include "packages/inventory/inventory_item.h"
#include "platform/ui/text.h"

namespace engine {

class Inventory : public Component {
public:
    // Fields, in scene order.
    int slotCount = 12;
    Ref<GameObject> screen;
    std::vector<Ref<Text>> slotTexts;
    KeyCode toggleKey = KeyCode::I;

    void on_frame() override;

    // `item` must be a component that implements InventoryItem.
    bool give_item(Component& item);
    bool carries(const Component& item) const;
    bool full() const { return items().size() >= static_cast<std::size_t>(slotCount < 0 ? 0 : slotCount); }
    // Carried items, oldest first (each implements InventoryItem).
    const std::vector<Ref<Component>>& items() const;

    void Toggle();
    void UseSlot(float slot);

private:
    void refresh_screen();

    mutable std::vector<Ref<Component>> items_;
    bool screen_dirty_ = true;
};

} // namespace engine
