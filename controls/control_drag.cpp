/*
 * Registers the eleven drag components through one macro, so that each exposes its control, its
 * ButtonPosition and SetKey in the same way.
 */
#include "controls/control_drag.h"

#include "platform/core/registry.h"

// Fields in scene order: the control, then the working copy of its position.
#define FPS_REGISTER_DRAG(Type, Control)                 \
    ENGINE_COMPONENT(Type, #Type) {                      \
        t.field(#Control, &Type::Control);               \
        t.field("ButtonPosition", &Type::ButtonPosition); \
        t.operation("SetKey", &Type::SetKey);            \
    }

// The second argument names both the member and its registered field, so it must match the name
// declared in control_drag.h.
FPS_REGISTER_DRAG(Fire_Drag, Fire)
FPS_REGISTER_DRAG(Zoom_Drag, Zoom)
FPS_REGISTER_DRAG(GunChange_Drag, GunChange)
FPS_REGISTER_DRAG(GunPickup_Drag, GunPickup)
FPS_REGISTER_DRAG(GunDrop_Drag, GunDrop)
FPS_REGISTER_DRAG(Jump_Drag, Jump)
FPS_REGISTER_DRAG(Movement_Drag, Movement)
FPS_REGISTER_DRAG(Reload_Drag, Reload)
FPS_REGISTER_DRAG(Run_Drag, Run)
FPS_REGISTER_DRAG(Crouch_Drag, Crouch)
FPS_REGISTER_DRAG(Gernade_Drag, Gernade)
