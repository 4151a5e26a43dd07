/*
 * Follows the object under the use cursor and fills or hides the tooltip panel when it changes.
 */
#include "items/use_tooltip.h"

#include "items/item.h"
#include "platform/core/registry.h"
#include "packages/inventory/weapon_manager.h"

void UseTooltip::on_frame() {
    engine::GameObject* target = view->looked_at();
    // With no target the panel must also be hidden already; otherwise one left open at the start,
    // or by a destroyed object, would stay up.
    if (target == shown_.get() && (target != nullptr || !tooltip->game_object().active_self())) return;
    shown_ = target;
    if (target) {
        if (const Item* item = target->get_component<Item>()) return tooltip->GenerateContent(*item);
        if (const auto* pickup = target->get_component<engine::WeaponPickup>())
            return tooltip->GenerateContent(Item(0, pickup->weaponName, pickup->description, ItemType::weapon));
    }
    tooltip->game_object().set_active(false);
}

ENGINE_COMPONENT(UseTooltip, "UseTooltip") {
    t.field("view", &UseTooltip::view);
    t.field("tooltip", &UseTooltip::tooltip);
}
