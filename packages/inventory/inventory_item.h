#pragma once
// InventoryItem: what the inventory package carries. The game's item
// component (a component on a pickable object) implements it, the way a
// drag handler is a component that also implements DragHandler.
#include <string_view>

namespace engine {

class InventoryItem {
public:
    virtual ~InventoryItem() = default;
    // The name shown on the inventory screen.
    virtual std::string_view inventory_title() const = 0;
    // Raised by the inventory when the item is taken / used.
    virtual void on_picked_up() = 0;
    virtual void on_used() = 0;
};

} // namespace engine
