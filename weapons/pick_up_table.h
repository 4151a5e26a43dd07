#pragma once
// What each pick-up ID does to the firearm in the hands: which attachment
// flag it sets, which mount it needs and which mounted attachments it
// pushes off (dropped as pick-ups under their own names). IDs match
// exactly, case included; an ID missing from a weapon's table is not
// accepted by that weapon.
#include <functional>
#include <span>
#include <string_view>

#include "weapons/firearm.h"

namespace pick_up {

enum class Holder { none, sight_rail, under_barrel }; // the rifle's mounts

struct Attachment {
    std::string_view id;
    bool firearm::*flag;
};

struct Mount {
    Attachment what;
    Holder holder;
    std::span<const Attachment> displaces; // in drop order
};

// Null when the weapon does not take that ID.
const Mount* rifle_mount(std::string_view id);
const Mount* pistol_mount(std::string_view id);

// Mounts `m` on `gun`: what it displaces is taken off and handed to `drop`
// (by ID, in drop order), then the gun's equipment is shown anew.
void mount_on(firearm& gun, const Mount& m, const std::function<void(std::string_view)>& drop);

} // namespace pick_up
