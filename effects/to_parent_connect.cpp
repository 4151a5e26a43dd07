/*
 * Passes a pane's hits on to the glass strength kept on the door, so panes with the same
 * aim_object wear down one shared value.
 */
#include "effects/to_parent_connect.h"

#include "effects/destroy_object.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"

void to_parent_connect::hitted_glass(int dmg) {
    destroy_object& door = engine::Ref<destroy_object>(aim_object->get_component<destroy_object>()).checked();
    door.glass_strenght = engine::saturating_sub(door.glass_strenght, dmg);
    // Strength 10 hit for 10 is left at 0 and holds.
    if (door.glass_strenght < 0) door.Destroy_glass();
}

ENGINE_COMPONENT(to_parent_connect, "to_parent_connect") {
    t.field("aim_object", &to_parent_connect::aim_object);
    t.operation("hitted_glass", &to_parent_connect::hitted_glass);
}
