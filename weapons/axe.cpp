/*
 * Runs the axe from the player's input and motion flags. Each frame on_frame reads the buttons,
 * copies the flags, starts a swing if one is due, writes the animator state and eases the camera.
 * The swing itself is the timed sequence hit(), which opens and closes the hit collider. in_shoot
 * links the two: while it is set, on_frame neither starts a swing nor writes a state.
 */
#include "weapons/axe.h"

#include "platform/engine/engine.h"
#include "player/polygon_fps_controller.h"

engine::Animator& axe::animator() {
    engine::Animator& a = *ani;
    // The ids belong to one animator, so they are looked up again only when ani refers to another.
    if (ids_for_ != &a) {
        state_id_ = a.parameter_id("axe");
        speed_id_ = a.parameter_id("weapon_speed");
        ids_for_ = &a;
    }
    return a;
}

void axe::on_enabled() {
    // A swing cut short by putting the axe away must not leave the blade live.
    if (engine::GameObject* h = hit_collider.get()) h->set_active(false);
    // Otherwise only the end of hit() clears this, so an interrupted swing would block every later
    // one.
    in_shoot = false;
    if (player) _3rd_view = owner()._3rd;
}

void axe::Input_Status() {
    // When called from on_frame, cam_toggled still holds the previous frame's value, as it is
    // copied after this call.
    read_hands(player, cam_toggled, button_shoot, button_aim, _3rd_view);
    if (_3rd_view) ease_cam(_3rd_view_cam);
}

void axe::on_frame() {
    Input_Status();
    const polygon_fps_controller& p = owner();
    running = p.running;
    walking = p.walking;
    duck_walk = p.duck_walk;
    cam_toggled = p.cam_toggled;

    if (button_shoot && !in_shoot && !running) {
        in_shoot = true;
        shooting = start_sequence(hit());
    }
    engine::Animator& a = animator();
    // The later write wins: walking replaces idle, and running replaces walking.
    if (!button_aim && !button_shoot && !in_shoot) a.set_integer(state_id_, 0);
    if (walking && !in_shoot) {
        a.set_integer(state_id_, 1);
        a.set_float(speed_id_, duck_walk ? 0.5f : 1.f);
    }
    if (running && !in_shoot) a.set_integer(state_id_, 2);
    cam_equipment();
}

engine::Sequence axe::hit() {
    co_await engine::wait_seconds(0.f);
    animator().set_integer(state_id_, 3);
    sound_at(Clip_on_point, Shoot_start_point, axe_hit_sound, 10.f);
    co_await engine::wait_seconds(hit_delay);
    hit_collider->set_active(true);
    co_await engine::wait_seconds(hit_window);
    hit_collider->set_active(false);
    // in_shoot stays true across chained swings, so on_frame cannot start a second one alongside.
    if (button_shoot) shooting = start_sequence(hit());
    else in_shoot = false;
}

void axe::cam_equipment() {
    if (_3rd_view) {
        ease_cam(_3rd_view_cam);
        return;
    }
    // The three tests exclude each other, so exactly one target is eased to per frame.
    if (button_aim && !running) ease_cam(aim_cam);
    if (!button_aim && !running) ease_cam(idle_cam);
    if (running) ease_cam(run_cam);
}

void axe::turn_off_weapon() { animator().set_integer(state_id_, -1); }

// shooting is left out of the list: it is the handle of a running sequence, not a scene value.
ENGINE_COMPONENT(axe, "axe") {
    t.field("axe_hit_sound", &axe::axe_hit_sound);
    t.field("player", &axe::player);
    t.field("running", &axe::running);
    t.field("walking", &axe::walking);
    t.field("duck_walk", &axe::duck_walk);
    t.field("_3rd_view", &axe::_3rd_view);
    t.field("_3rd_view_cam", &axe::_3rd_view_cam);
    t.field("button_shoot", &axe::button_shoot);
    t.field("button_aim", &axe::button_aim);
    t.field("cam_toggled", &axe::cam_toggled);
    t.field("in_shoot", &axe::in_shoot);
    t.field("hit_collider", &axe::hit_collider);
    t.field("Shoot_start_point", &axe::Shoot_start_point);
    t.field("Clip_on_point", &axe::Clip_on_point);
    t.field("Cam", &axe::Cam);
    t.field("ani", &axe::ani);
    t.field("idle_cam", &axe::idle_cam);
    t.field("aim_cam", &axe::aim_cam);
    t.field("run_cam", &axe::run_cam);
    t.operation("Input_Status", &axe::Input_Status);
    t.operation("cam_equipment", &axe::cam_equipment);
    t.operation("turn_off_weapon", &axe::turn_off_weapon);
}
