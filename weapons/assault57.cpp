/*
 * Supplies the rifle's own answers to the steps that firearm runs. The mounted flags are what
 * counts: change_equipment turns them into active objects, the scope flag and the muzzle position,
 * and cam_equipment reads scope and the same flags to place the aiming camera. mount raises a
 * holder flag and leaves the fitting to pick_up::mount_on. turn_off_weapon hides the objects but
 * keeps the flags, so the next change_equipment, which set_up calls, brings the same fit back.
 */
#include "weapons/assault57.h"

#include "weapons/pick_up_table.h"

#include "platform/engine/engine.h"

// One flag is enough. firearm::shoot uses the answer for sound, recoil and spread,
// change_equipment for the muzzle position.
bool assault57::suppressed() const {
    return suppressor_a_bool || suppressor_mac10_bool || suppressor_c_bool || suppressor_d_bool;
}

// firearm::reload_start waits this long before it moves rounds, so time and state belong together:
// a magazine of 0 gives 1.79968 s and state 3, one of 12 gives 1.2581 s and state 5.
void assault57::reload_kind(bool empty, float& seconds, int& state) const {
    seconds = empty ? 1.79968f : 1.2581f;
    state = empty ? 3 : 5;
}

void assault57::change_equipment() {
    // Attachments and holders are hidden first and then rebuilt from the flags, so one whose flag
    // has dropped disappears.
    scope = false;
    Equipment_holder_a->set_active(false);
    Equipment_holder_b->set_active(false);
    const engine::Ref<engine::GameObject>* all[] = {&lamp_a,    &lamp_laser_a, &lamp_laser_b, &laser_a,
                                                    &red_dot_a, &red_dot_b,    &red_dot_c,    &red_dot_d,
                                                    &red_dot_e, &scope_a,      &scope_b,      &scope_c,
                                                    &suppressor_a, &suppressor_mac10, &suppressor_c,
                                                    &suppressor_d};
    for (const auto* o : all) (*o)->set_active(false);

    const bool any_sight = red_dot_a_bool || red_dot_b_bool || red_dot_c_bool || red_dot_d_bool ||
                           red_dot_e_bool || scope_a_bool || scope_b_bool || scope_c_bool;
    // Once a mount has been fitted it stays on the rifle.
    if (any_sight) Equipment_holder_a_bool = true;
    // laser_a_bool is not among the flags that raise this holder.
    if (lamp_a_bool || lamp_laser_a_bool || lamp_laser_b_bool) Equipment_holder_b_bool = true;
    if (Equipment_holder_a_bool) Equipment_holder_a->set_active(true);
    if (Equipment_holder_b_bool) Equipment_holder_b->set_active(true);

    // sight marks the rows that set scope; cam_object is null where an attachment has no camera
    // object of its own.
    struct Mount {
        bool flag;
        const engine::Ref<engine::GameObject>& object;
        bool sight;
        const engine::Ref<engine::GameObject>* cam_object;
    };
    const Mount mounts[] = {
        {lamp_a_bool, lamp_a, false, nullptr},
        {lamp_laser_a_bool, lamp_laser_a, false, nullptr},
        {lamp_laser_b_bool, lamp_laser_b, false, nullptr},
        {laser_a_bool, laser_a, false, nullptr},
        {red_dot_a_bool, red_dot_a, true, nullptr},
        {red_dot_b_bool, red_dot_b, true, nullptr},
        {red_dot_c_bool, red_dot_c, true, &red_dot_c_cam_obj},
        {red_dot_d_bool, red_dot_d, true, nullptr},
        {red_dot_e_bool, red_dot_e, true, &red_dot_e_cam_obj},
        {scope_a_bool, scope_a, true, &scope_a_cam_obj},
        {scope_b_bool, scope_b, true, &scope_b_cam_obj},
        {scope_c_bool, scope_c, true, &scope_c_cam_obj},
        {suppressor_a_bool, suppressor_a, false, nullptr},
        {suppressor_mac10_bool, suppressor_mac10, false, nullptr},
        {suppressor_c_bool, suppressor_c, false, nullptr},
        {suppressor_d_bool, suppressor_d, false, nullptr},
    };
    for (const Mount& m : mounts) {
        if (!m.flag) continue;
        m.object->set_active(true);
        if (m.sight) scope = true;
        if (m.cam_object) (*m.cam_object)->set_active(true);
    }
    // firearm::shoot places the flash and the shot sound at this point, so it has to move with the
    // suppressor.
    Shoot_start_point->set_local_position(suppressed() ? shoot_origin_suppressor : shoot_origin_none_suppressor);
}

void assault57::turn_off_weapon() {
    const engine::Ref<engine::GameObject>* all[] = {
        &lamp_a,          &lamp_laser_a,      &lamp_laser_b,       &laser_a,         &red_dot_a,
        &red_dot_b,       &red_dot_c,         &red_dot_d,          &red_dot_e,       &scope_a,
        &scope_b,         &scope_c,           &suppressor_a,       &suppressor_mac10, &suppressor_c,
        &suppressor_d,    &Equipment_holder_a, &Equipment_holder_b, &red_dot_c_cam_obj, &red_dot_e_cam_obj,
        &scope_a_cam_obj, &scope_b_cam_obj,   &scope_c_cam_obj};
    for (const auto* o : all) (*o)->set_active(false);
}

void assault57::cam_equipment() {
    // ease_hand_cam stands first because it also eases the idle, running and third-person
    // positions; behind the other tests it would be skipped whenever the trigger hand is not
    // aiming.
    if (!ease_hand_cam(scope) || in_reload || !button_aim) return;
    const std::pair<bool, engine::vec3> sights[] = {
        {red_dot_a_bool, red_dot_a_cam}, {red_dot_b_bool, red_dot_b_cam}, {red_dot_c_bool, red_dot_c_cam},
        {red_dot_d_bool, red_dot_d_cam}, {red_dot_e_bool, red_dot_e_cam}, {scope_a_bool, scope_a_cam},
        {scope_b_bool, scope_b_cam},     {scope_c_bool, scope_c_cam}};
    for (const auto& [mounted, at] : sights)
        if (mounted) ease_cam(at);
}

ENGINE_COMPONENT(assault57, "assault57") { describe_firearm_fields(t); }

bool assault57::mount(std::string_view id, const std::function<void(std::string_view)>& drop) {
    const pick_up::Mount* m = pick_up::rifle_mount(id);
    // An id without a rifle mount returns false before any flag changes, and drop is not called.
    if (!m) return false;
    if (m->holder == pick_up::Holder::under_barrel) Equipment_holder_b_bool = true;
    if (m->holder == pick_up::Holder::sight_rail) Equipment_holder_a_bool = true;
    pick_up::mount_on(*this, *m, drop);
    return true;
}
