/*
 * Registers the ID that action_execute hands to picking_up as the item name.
 */
#include "player/equipment.h"

#include "platform/engine/engine.h"

ENGINE_COMPONENT(equipment, "equipment") { t.field("ID", &equipment::ID); }
