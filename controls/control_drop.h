/*
 * Declares one LayoutDrop class per touch control; the macro adds just the two fields and their
 * accessors.
 */
#pragma once
// The eleven restore components of the in-play controls (see control_layout.h).
#include "controls/control_layout.h"

// The last number picks the entry of key::control_layout; a different one here would read the
// place saved for another control.
FPS_LAYOUT_CONTROL(Fire_Drop, LayoutDrop, Fire, 0);
FPS_LAYOUT_CONTROL(Zoom_Drop, LayoutDrop, Zoom, 1);
FPS_LAYOUT_CONTROL(GunChange_Drop, LayoutDrop, GunChange, 2);
FPS_LAYOUT_CONTROL(GunPickup_Drop, LayoutDrop, GunPickup, 3);
FPS_LAYOUT_CONTROL(GunDrop_Drop, LayoutDrop, GunDrop, 4);
FPS_LAYOUT_CONTROL(Jump_Drop, LayoutDrop, Jump, 5);
FPS_LAYOUT_CONTROL(Movement_Drop, LayoutDrop, Movement, 6);
FPS_LAYOUT_CONTROL(Reload_Drop, LayoutDrop, Reload, 7);
FPS_LAYOUT_CONTROL(Run_Drop, LayoutDrop, Run, 8);
FPS_LAYOUT_CONTROL(Crouch_Drop, LayoutDrop, Crouch, 9);
FPS_LAYOUT_CONTROL(Gernade_Drop, LayoutDrop, Gernade, 10);
