/*
 * Registers the marker and its ID, which action_execute passes to picking_up.
 */
#include "player/equipment.h"

#include "platform/core/engine.h"

ENGINE_COMPONENT(equipment, "equipment") { t.field("ID", &equipment::ID); }
