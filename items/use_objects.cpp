/*
 * Turns what the player looks at into a cursor label and a way to take it. Start-up gathers the
 * cursor, its text, the inventory and the input settings that the frame step relies on. Each frame
 * casts one ray; a tagged hit is handled as an item or a weapon pick-up, taken at once on the key
 * in keyboard play or through a listener on the button in touch play. Any other result goes
 * through nothing_to_use.
 */
#include "items/use_objects.h"

#include "items/item.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "packages/inventory/weapon_manager.h"
#include "platform/physics/physics_world.h"

namespace {
constexpr std::string_view item_tag = "Item";
}

void UseObjects::on_start() {
    useCursor = engine().find("UseCursor");
    useText = useCursor->get_component_in_children<engine::Text>(true);
    // Hidden only after the lookups above, because a hidden object is not found by name.
    useCursor->set_active(false);
    inventory = engine().find_object_of_type<engine::Inventory>();
    input = engine().find_object_of_type<InputManager>();
    // The scene may hand the button over itself: it starts hidden there, and
    // a hidden object is not found by name.
    if (useButton == nullptr && InputManager::useMobileInput)
        if (engine::GameObject* button = engine().find("UseButton")) useButton = button->get_component<engine::Button>();
    // Only touch play ever shows it; keyboard play hides it for good.
    if (useButton != nullptr || InputManager::useMobileInput) useButton->game_object().set_active(false);
}

void UseObjects::on_frame() {
    engine::RaycastHit hit;
    const engine::GameObject& view = game_object();
    if (!engine::raycast(engine(), view.position(), view.forward(), hit, distance)) return nothing_to_use();
    // Only the ray's hit counts, so an untagged object in front of an item blocks it.
    if (!hit.object->compare_tag(item_tag)) {
        use = nullptr;
        return nothing_to_use();
    }
    use = hit.object;
    looked_at_ = hit.object;
    useCursor->set_active(true);
    const bool touch = InputManager::useMobileInput;
    if (touch) useButton->game_object().set_active(true);

    // Item is tested before WeaponPickup, so an object carrying both is handled as an item.
    if (Item* item = use->get_component<Item>()) {
        useText->text = item->title;
        if (!touch) {
            if (engine::Component::input().key_down(input->Use)) {
                inventory->give_item(*item);
                use = nullptr;
            }
            return;
        }
        // Rebind the button to what is looked at now: one press takes only it.
        engine::Ref<Item> taken(item);
        // The press comes after this frame step, when the item or inventory may be gone; the
        // listener therefore captures handles it can test, not raw pointers.
        engine::Ref<engine::Inventory> into = inventory;
        useButton->remove_all_listeners();
        useButton->add_listener([taken, into] {
            if (taken && into) into->give_item(*taken);
        });
        // The listener holds its own handle, so clearing this leaves the button bound.
        use = nullptr;
        return;
    }
    if (auto* pickup = use->get_component<engine::WeaponPickup>()) {
        useText->text = pickup->weaponName;
        if (!touch) {
            if (engine::Component::input().key_down(input->Use)) pickup->PickUp();
            return;
        }
        engine::Ref<engine::WeaponPickup> taken(pickup);
        // Cleared every frame before adding, or listeners would pile up and one press would also
        // take things looked at earlier.
        useButton->remove_all_listeners();
        useButton->add_listener([taken] {
            if (taken) taken->PickUp();
        });
        use = nullptr;
    }
    // Tagged but neither: the cursor stays, its text as it was.
}

void UseObjects::nothing_to_use() {
    looked_at_ = nullptr;
    useCursor->set_active(false);
    // The old listener stays on the hidden button; the next item or pick-up looked at replaces it.
    if (InputManager::useMobileInput) useButton->game_object().set_active(false);
    useText->text.clear();
}

ENGINE_COMPONENT(UseObjects, "UseObjects") {
    t.field("distance", &UseObjects::distance);
    t.field("use", &UseObjects::use);
    t.field("useCursor", &UseObjects::useCursor);
    t.field("useText", &UseObjects::useText);
    t.field("input", &UseObjects::input);
    t.field("inventory", &UseObjects::inventory);
    t.field("useButton", &UseObjects::useButton);
}
