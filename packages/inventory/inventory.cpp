/*
 * Keeps the carried items as references in one list and copies their titles to the slot texts.
 * Reads of the list go through items(), which first drops destroyed entries, so the capacity
 * check, carries and UseSlot work on living items. Giving an item or toggling marks the screen
 * dirty, and on_frame then rewrites the texts at most once a frame.
 */
#include "packages/inventory/inventory.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace engine {

namespace {
InventoryItem* as_item(Component* c) { return c ? dynamic_cast<InventoryItem*>(c) : nullptr; }
} // namespace

const std::vector<Ref<Component>>& Inventory::items() const {
    // Destroyed items leave the list (cheap: nothing to erase most frames).
    const auto gone = std::remove_if(items_.begin(), items_.end(), [](const Ref<Component>& r) { return r == nullptr; });
    // Later items move down: with A, B, C carried and B destroyed, C goes from slot 2 to slot 1.
    if (gone != items_.end()) items_.erase(gone, items_.end());
    return items_;
}

bool Inventory::carries(const Component& item) const {
    const auto& list = items();
    return std::any_of(list.begin(), list.end(), [&](const Ref<Component>& r) { return r.get() == &item; });
}

bool Inventory::give_item(Component& item) {
    InventoryItem* carried = as_item(&item);
    if (!carried) {
        log().error(fmt::format("Inventory on '{}': '{}' is not an item", game_object().path(), item.game_object().path()));
        return false;
    }
    if (carries(item) || full()) return false;
    items_.emplace_back(&item);
    screen_dirty_ = true;
    item.game_object().set_active(false);
    // Called last, so the item's handler finds it already carried and its object inactive.
    carried->on_picked_up();
    return true;
}

void Inventory::on_frame() {
    if (input().key_down(toggleKey)) Toggle();
    if (screen_dirty_) refresh_screen();
}

void Inventory::Toggle() {
    if (screen) screen->set_active(!screen->active_self());
    screen_dirty_ = true;
}

void Inventory::UseSlot(float slot) {
    const auto& list = items();
    // The cast drops the fraction, so 2.9 uses slot 2 and -0.5 uses slot 0.
    const auto n = static_cast<long>(slot);
    if (n < 0 || n >= static_cast<long>(list.size())) return;
    if (InventoryItem* item = as_item(list[static_cast<std::size_t>(n)].get())) item->on_used();
}

void Inventory::refresh_screen() {
    screen_dirty_ = false;
    const auto& list = items();
    for (std::size_t i = 0; i < slotTexts.size(); ++i) {
        Text* t = slotTexts[i].get();
        if (!t) continue;
        const InventoryItem* item = i < list.size() ? as_item(list[i].get()) : nullptr;
        // Texts beyond the last item are emptied, which clears a title left there by an earlier
        // refresh.
        t->text = item ? std::string(item->inventory_title()) : std::string();
    }
}

ENGINE_COMPONENT(Inventory, "Inventory") {
    t.field("slotCount", &Inventory::slotCount);
    t.field("screen", &Inventory::screen);
    t.field("slotTexts", &Inventory::slotTexts);
    t.field("toggleKey", &Inventory::toggleKey);
    t.operation("Toggle", &Inventory::Toggle);
    t.operation("UseSlot", &Inventory::UseSlot);
}

} // namespace engine
