/*
 * Builds item records from given values or from another item, and ties their fields to the names
 * scene files use.
 */
#include "items/item.h"

#include <utility>

#include "platform/core/registry.h"

Item::Item(int id_, std::string title_, std::string description_, ItemType type_)
    : id(id_), title(std::move(title_)), description(std::move(description_)), type(type_) {}

// Both bases are default-constructed, not copied, so nothing they hold passes from the source to
// the new item.
Item::Item(const Item& other)
    : engine::Component(), engine::InventoryItem(), id(other.id), title(other.title),
      description(other.description), type(other.type), icon(other.icon) {}

ENGINE_COMPONENT(Item, "Item") {
    t.field("id", &Item::id);
    t.field("title", &Item::title);
    t.field("description", &Item::description);
    // "type" names the component itself in scene files, so the item's type
    // is written "itemType" there.
    t.field("itemType", &Item::type);
    t.field("icon", &Item::icon);
    t.field("ammo", &Item::ammo);
    t.field("onUseEvent", &Item::onUseEvent);
    t.field("onPickupEvent", &Item::onPickupEvent);
}
