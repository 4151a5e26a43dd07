/*
 * Writes an item's text into the panel and shows it. The text object is looked up at start-up or
 * on first use, whichever comes first.
 */
#include "items/tooltip.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

void Tooltip::on_start() { tooltip = game_object().get_component_in_children<engine::Text>(true); }

void Tooltip::GenerateContent(const Item& item) {
    // A panel that starts hidden has had no start-up yet.
    if (tooltip == nullptr) tooltip = game_object().get_component_in_children<engine::Text>(true);
    tooltip->text = item.title + "\n" + item.description + "\n";
    game_object().set_active(true);
}

ENGINE_COMPONENT(Tooltip, "Tooltip") { t.field("tooltip", &Tooltip::tooltip); }
