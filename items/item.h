#pragma once
// Item: the record a pickable object carries (the object is tagged "Item").
// The inventory keeps it while it is carried and raises its events.
#include <string>
#include <string_view>

#include "platform/core/game_object.h" // before assets.h: handles need the complete type
#include "platform/core/assets.h"
#include "platform/core/bindings.h"
#include "platform/core/component.h"
#include "packages/inventory/inventory_item.h"
#include "platform/render/sprite.h"

enum class ItemType : int { none = 0, weapon = 1, ammo = 2, consumable = 3 };

class Item : public engine::Component, public engine::InventoryItem {
public:
    // Fields, in scene order.
    int id = 0;
    std::string title;
    std::string description;
    ItemType type = ItemType::none;
    engine::AssetRef<engine::Sprite> icon;
    int ammo = 0;                  // shots held by an ammunition item
    engine::Bindings onUseEvent;    // raised by the inventory when used
    engine::Bindings onPickupEvent; // raised by the inventory when taken

    Item() = default;
    Item(int id, std::string title, std::string description, ItemType type);
    // Copies id, title, description, icon and type; not ammo, not the events.
    Item(const Item& other);
    Item& operator=(const Item&) = delete;

    std::string_view inventory_title() const override { return title; }
    void on_picked_up() override { onPickupEvent.invoke(); }
    void on_used() override { onUseEvent.invoke(); }
};
