/*
 * Drives a gun frame by frame, with shots and reloads as timed sequences beside the frame loop.
 * on_frame reads input, copies the player's flags, lowers the bolt value, starts a shot, applies
 * the pose, starts a reload and eases the camera. The sequences report back through in_shoot,
 * finished_shoot and in_reload, which on_frame tests before it starts anything new. Derived
 * weapons supply the pose, reload timing, attachments and camera through the virtual methods.
 */
#include "weapons/firearm.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/saturating.h"
#include "platform/physics/rigidbody.h"
#include "player/polygon_fps_controller.h"
#include "weapons/muzzle_flash.h"
#include "weapons/shoot_handle.h"

using engine::vec3;

void firearm::resolve_animator_ids() {
    const engine::Animator& a = *ani;
    // Parameter ids are kept per animator and looked up again only when ani changes.
    if (ids_for_ == &a) return;
    state_id_ = a.parameter_id(state_parameter());
    speed_id_ = a.parameter_id("weapon_speed");
    bolt_id_ = a.parameter_id("Power_bolt");
    ids_for_ = &a;
}

void firearm::set_state(int value) {
    resolve_animator_ids();
    ani->set_integer(state_id_, value);
}

void firearm::set_up() {
    polygon_fps_controller& p = owner();
    shoot_handle = p.shoot_handle;
    change_equipment();
    if (setup_sets_state()) set_state(0);
    _3rd_view = p._3rd;
}

void firearm::on_enabled() {
    // The sequences clear these only near their end or through finished_shoot; left set by an
    // interrupted one, they would block firing and reloading.
    in_reload = false;
    in_shoot = false;
}

void firearm::Input_Status() {
    read_hands(player, cam_toggled, button_shoot, button_aim, _3rd_view);
    if (_3rd_view) ease_cam(_3rd_view_cam);
}

bool firearm::ease_hand_cam(bool sight_mounted) {
    if (_3rd_view) {
        ease_cam(_3rd_view_cam);
        return false;
    }
    const bool aim = button_aim;
    // A reload holds the idle position even while aiming or running.
    if (in_reload) ease_cam(idle_cam);
    if (!aim && !running && !in_reload) ease_cam(idle_cam);
    // With a sight mounted nothing is eased here while aiming; the derived cam_equipment picks
    // that sight's position.
    if (aim && !running && !in_reload && !sight_mounted) ease_cam(aim_cam);
    if (running && !in_reload) ease_cam(run_cam);
    return true;
}

void firearm::on_frame() {
    Input_Status();
    const polygon_fps_controller& p = owner();
    running = p.running;
    walking = p.walking;
    walking_side = p.walking_side;
    duck_walk = p.duck_walk;
    reload = p.reload;
    cam_toggled = p.cam_toggled;

    resolve_animator_ids();
    engine::Animator& a = *ani;
    // The step is per frame, not per second: with the rifle's 0.1 the value goes from 1 to -1 in
    // about 20 frames.
    if (Power_bolt > -1.f) Power_bolt -= bolt_fall();
    if (Power_bolt < -1.f) Power_bolt = -1.f;
    a.set_float(bolt_id_, Power_bolt);

    if (button_shoot) {
        if (!in_shoot && magazine_current >= 1 && !in_reload && !running) {
            // Stays set until the trigger is released, so a semi-automatic weapon fires once per
            // pull.
            in_shoot = true;
            finished_shoot = false;
            shooting = start_sequence(shoot());
        }
    } else if (finished_shoot) {
        in_shoot = false;
        current_spread = 0.f;
    }

    const firearm_rules::Pose pz = pose({.aim = button_aim,
                                         .trigger = button_shoot,
                                         .reloading = in_reload,
                                         .walking = walking,
                                         .walking_side = walking_side,
                                         .running = running,
                                         .duck_walk = duck_walk,
                                         .has_rounds = magazine_current >= 1});
    // A pose may leave state or speed unset, and the animator then keeps its last value.
    if (pz.set_state) a.set_integer(state_id_, pz.state);
    if (pz.set_speed) a.set_float(speed_id_, pz.speed);

    // A reload may start in the middle of a burst; the burst carries on.
    if (reload && !in_reload && stored_bullets >= 1 && magazine_current != magazine_max)
        reloading = start_sequence(reload_start());

    cam_equipment();
}

engine::Sequence firearm::shoot() {
    co_await engine::wait_seconds(0.f);
    // Spread grows before the draw, so with spread_height 0.01 the first shot varies by up to 0.01
    // and the third by up to 0.03.
    current_spread += spread_height;
    engine::Random& rnd = random();
    float a = rnd.range(-current_spread, current_spread);
    float b = rnd.range(-current_spread, current_spread);
    Power_bolt = 1.f;
    bullet_drop();
    const float v = rnd.range(0.f, vertical_force);
    const float h = rnd.range(-horizontal_force, horizontal_force);

    const bool quiet = suppressed();
    polygon_fps_controller& p = owner();
    // A suppressor cuts the kick to a third: a draw of 3 gives -1 instead of -3.
    p.vertical_float_spread = quiet ? -v / 3.f : -v;
    p.horizontal_float_spread = quiet ? h / 3.f : h;

    engine::GameObject& muzzle_point = *Shoot_start_point;
    if (engine::GameObject* flash = engine().instantiate(muzzle, muzzle_point.position(), muzzle_point.rotation()))
        if (auto* mf = flash->get_component<muzzle_flash>()) mf->origin = muzzle_point;

    sound_at_muzzle(quiet ? silence_shoot_sound : shoot_sound, 100.f);
    // Spread keeps two thirds, so 0.03 becomes 0.02.
    if (quiet) {
        a -= a / 3.f;
        b -= b / 3.f;
    }

    engine::GameObject& cam = *Cam;
    const vec3 direction = cam.transform_direction({-a, -b, 1.f});
    // The member shoot_handle hides the class of the same name, hence the leading colons.
    engine::Ref<::shoot_handle>(shoot_handle->get_component<::shoot_handle>())
        ->register_shoot(cam.position(), direction, Joule);

    if (full_auto) co_await engine::wait_seconds(firerate);

    magazine_current = engine::saturating_sub(magazine_current, 1);
    // The magazine and trigger are read after the wait, so releasing the trigger during it ends
    // the burst.
    if (magazine_current >= 1 && full_auto && button_shoot) shooting = start_sequence(shoot());
    else if (!full_auto || !button_shoot) finished_shoot = true;
}

engine::Sequence firearm::reload_start() {
    // Set before the wait so that on_frame starts no second reload and no new burst meanwhile.
    in_reload = true;
    finished_reload_in_reload = false;
    const bool empty = magazine_current < 1;
    int state = 0;
    reload_kind(empty, reload_time, state);
    set_state(state);
    sound_at_muzzle(empty ? reload_empty : reload_unempty, 15.f);

    co_await engine::wait_seconds(reload_time);

    // Counted after the wait, because a burst still running may have used rounds. The same number
    // is added and taken away, which keeps the total unchanged.
    const int moved = firearm_rules::rounds_to_load(magazine_current, magazine_max, stored_bullets);
    magazine_current += moved;
    stored_bullets -= moved;
    finished_reload_in_reload = true;
    // An automatic burst that empties the magazine with the trigger held ends without setting
    // this; setting it here lets on_frame clear in_shoot once the trigger is released.
    finished_shoot = true;
    in_reload = false;
}

void firearm::bullet_drop() {
    if (engine::GameObject* shell_template = bullet_shell.root.get())
        shell_template->set_local_position(Bullet_shell_output_position);
    const engine::GameObject& port = *Bullet_shell_output;
    engine::GameObject* shell = engine().instantiate(bullet_shell, port.position(), port.rotation());
    // Without a shell the shot still goes on, since shoot() does not depend on the result.
    if (!shell) return;
    if (auto* body = shell->get_component<engine::Rigidbody>())
        body->add_force(port.right() + port.up(), engine::ForceMode::Impulse);
}
