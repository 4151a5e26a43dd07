/*
 * Registers the eleven restore components through one macro, so that each exposes its control, its
 * ButtonPosition and GetKey in the same way.
 */
#include "controls/control_drop.h"

#include "platform/core/registry.h"

// Fields in scene order: the control, then the working copy of its position.
#define FPS_REGISTER_DROP(Type, Control)                 \
    ENGINE_COMPONENT(Type, #Type) {                      \
        t.field(#Control, &Type::Control);               \
        t.field("ButtonPosition", &Type::ButtonPosition); \
        t.operation("GetKey", &Type::GetKey);            \
    }

// The second argument names both the member and its registered field, so it must match the name
// declared in control_drop.h.
FPS_REGISTER_DROP(Fire_Drop, Fire)
FPS_REGISTER_DROP(Zoom_Drop, Zoom)
FPS_REGISTER_DROP(GunChange_Drop, GunChange)
FPS_REGISTER_DROP(GunPickup_Drop, GunPickup)
FPS_REGISTER_DROP(GunDrop_Drop, GunDrop)
FPS_REGISTER_DROP(Jump_Drop, Jump)
FPS_REGISTER_DROP(Movement_Drop, Movement)
FPS_REGISTER_DROP(Reload_Drop, Reload)
FPS_REGISTER_DROP(Run_Drop, Run)
FPS_REGISTER_DROP(Crouch_Drop, Crouch)
FPS_REGISTER_DROP(Gernade_Drop, Gernade)
