/*
 * Declares one LayoutDrag class per touch control; the macro adds just the two fields and their
 * accessors.
 */
#pragma once
// The eleven drag components of the customisation panels (see control_layout.h).
#include "controls/control_layout.h"

// The last number picks the entry of key::control_layout, and must equal that of Fire_Drop for the
// two to share saved keys.
FPS_LAYOUT_CONTROL(Fire_Drag, LayoutDrag, Fire, 0);
FPS_LAYOUT_CONTROL(Zoom_Drag, LayoutDrag, Zoom, 1);
FPS_LAYOUT_CONTROL(GunChange_Drag, LayoutDrag, GunChange, 2);
FPS_LAYOUT_CONTROL(GunPickup_Drag, LayoutDrag, GunPickup, 3);
FPS_LAYOUT_CONTROL(GunDrop_Drag, LayoutDrag, GunDrop, 4);
FPS_LAYOUT_CONTROL(Jump_Drag, LayoutDrag, Jump, 5);
FPS_LAYOUT_CONTROL(Movement_Drag, LayoutDrag, Movement, 6);
FPS_LAYOUT_CONTROL(Reload_Drag, LayoutDrag, Reload, 7);
FPS_LAYOUT_CONTROL(Run_Drag, LayoutDrag, Run, 8);
FPS_LAYOUT_CONTROL(Crouch_Drag, LayoutDrag, Crouch, 9);
FPS_LAYOUT_CONTROL(Gernade_Drag, LayoutDrag, Gernade, 10);
