/*
 * Shows the pistol's attachments according to their flags, eases its camera and picks the reload
 * timing. A pick-up goes from mount through the pick-up table, which changes the flags and calls
 * change_equipment to make the objects match.
 */
#include "weapons/old_pistol.h"

#include "weapons/pick_up_table.h"

#include "platform/engine/engine.h"

void old_pistol::reload_kind(bool empty, float& seconds, int& state) const {
    seconds = empty ? 1.16f : 1.37f;
    state = empty ? 11 : 10;
}

void old_pistol::change_equipment() {
    // Everything is hidden first, so an attachment whose flag was cleared disappears.
    Equipment_holder->set_active(false);
    const std::pair<bool, const engine::Ref<engine::GameObject>*> mounts[] = {
        {lamp_laser_a_bool, &lamp_laser_a}, {lamp_laser_b_bool, &lamp_laser_b}, {laser_a_bool, &laser_a},
        {red_dot_a_bool, &red_dot_a},       {suppressor_a_bool, &suppressor_a}, {suppressor_c_bool, &suppressor_c},
        {suppressor_d_bool, &suppressor_d}};
    for (const auto& [flag, object] : mounts) (*object)->set_active(false);
    // Order in the array matters: with lamp_laser_a and suppressor_a set, indexes 0 and 4 are
    // shown and index 0 alone turns the holder on. A new attachment for the holder must come
    // before the suppressors, and the limit of 4 must grow with it.
    for (std::size_t i = 0; i < std::size(mounts); ++i) {
        if (!mounts[i].first) continue;
        (*mounts[i].second)->set_active(true);
        // The first four sit on the mount; suppressors screw onto the barrel.
        if (i < 4) Equipment_holder->set_active(true);
    }
    Shoot_start_point->set_local_position(suppressed() ? shoot_origin_suppressor : shoot_origin_none_suppressor);
}

// Hides the objects without writing their flags, so a later change_equipment can show the same set
// again.
void old_pistol::turn_off_weapon() {
    set_state(-1);
    const engine::Ref<engine::GameObject>* all[] = {&Equipment_holder, &red_dot_a,    &lamp_laser_a, &lamp_laser_b,
                                                    &laser_a,          &suppressor_a, &suppressor_c, &suppressor_d};
    for (const auto* o : all) (*o)->set_active(false);
}

void old_pistol::cam_equipment() {
    if (!ease_hand_cam(red_dot_a_bool)) return;
    // The pistol's red dot stays in the eye while it reloads.
    if (red_dot_a_bool && button_aim) ease_cam(red_dot_a_cam);
}

ENGINE_COMPONENT(old_pistol, "old_pistol") {
    describe_firearm_fields(t);
    t.field("Equipment_holder", &old_pistol::Equipment_holder);
}

bool old_pistol::mount(std::string_view id, const std::function<void(std::string_view)>& drop) {
    // An unknown ID returns false before anything is dropped or changed.
    const pick_up::Mount* m = pick_up::pistol_mount(id);
    if (!m) return false;
    pick_up::mount_on(*this, *m, drop);
    return true;
}
