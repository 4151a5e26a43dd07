/*
 * Turns the held keys into stance flags, then the flags into movement, footstep sounds and leg
 * animation in each physics step. walk_status fills the flag members, walk_execute reads them and
 * moves the character, and jumping relies on the grounded state which that move left behind, so
 * the three run in that order. The take_ functions put everything away before switching one weapon
 * on. The HUD texts follow whichever weapon object is active, not the weapon flags.
 */
#include "player/polygon_fps_controller.h"

#include <fmt/format.h>

#include "effects/targets_for_bunny.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/input/player_settings.h"
#include "platform/physics/character_controller.h"
#include "platform/render/camera.h"
#include "platform/render/text_mesh.h"
#include "packages/touch/touch_input.h"
#include "player/weapon_in_hands.h"

using engine::KeyCode;

void polygon_fps_controller::on_start() {
    settings_ = &engine::player_settings(engine());
    if (cam) view_camera_ = cam->get_component<engine::Camera>();
    saved_roation_X = vertical_aim_bone_default->euler_angles().x;
    input().set_cursor_visible(false);
    // Held from the start in mouse play, so the view turns all the way
    // round; O frees it and L takes it again. Touch play keeps the pointer.
    if (!engine::touch_play_forced(engine())) input().set_cursor_locked(true);
    engine::GameObject* registry = engine().find_with_tag("targets");
    engine::Ref<targets_for_bunny>(registry ? registry->get_component<targets_for_bunny>() : nullptr)
        ->Add_Target(game_object());
    if (ani) {
        legs_id_ = ani->parameter_id("legs");
        legs_speed_id_ = ani->parameter_id("legs_speed");
    }
    // The weapon the scene left out is taken into the hands; taking one puts
    // the others away, so the first found wins.
    if (active_assault57 && active_assault57->active_self()) take_rifle();
    else if (active_fireaxe && active_fireaxe->active_self()) take_axe();
    else if (active_old_pistol && active_old_pistol->active_self()) take_pistol();
}

// Runs after each frame, ahead of aimming, so a field of view chosen during play reaches the
// camera without a restart.
void polygon_fps_controller::apply_field_of_view() {
    if (view_camera_ && settings_ && settings_->chosen(engine::FloatSetting::FieldOfView))
        view_camera_->fieldOfView = settings_->get(engine::FloatSetting::FieldOfView);
}

// exit_weapons switches off all three weapons and icons, so the new pair can only go on after it.
// At start-up this means the rifle already active goes off and comes back on with a set_up call.
void polygon_fps_controller::take_rifle() {
    old_pistol_bool = false;
    assault57_bool = true;
    exit_weapons();
    active_assault57->set_active(true);
    Icon_assault57->set_active(true);
    if (auto* w = active_assault57->get_component<weapon_in_hands>()) w->set_up();
    restart_animator();
}

void polygon_fps_controller::take_axe() {
    assault57_bool = old_pistol_bool = false;
    exit_weapons();
    active_fireaxe->set_active(true);
    Icon_fireaxe->set_active(true);
    restart_animator();
}

void polygon_fps_controller::take_pistol() {
    assault57_bool = false;
    old_pistol_bool = true;
    exit_weapons();
    active_old_pistol->set_active(true);
    if (auto* w = active_old_pistol->get_component<weapon_in_hands>()) w->set_up();
    Icon_old_pistol->set_active(true);
    restart_animator();
}

void polygon_fps_controller::restart_animator() {
    animator_obj->set_active(false);
    animator_obj->set_active(true);
}

// Each weapon is told to stop before its object is switched off. All three get the call, held or
// not, so turn_off_weapon has to cope with a weapon already put away. The two firearm flags are
// left to the caller.
void polygon_fps_controller::exit_weapons() {
    // A slot may hold an object without its weapon (a level with fewer weapons).
    if (auto* w = active_assault57->get_component<weapon_in_hands>()) w->turn_off_weapon();
    if (auto* w = active_fireaxe->get_component<weapon_in_hands>()) w->turn_off_weapon();
    if (auto* w = active_old_pistol->get_component<weapon_in_hands>()) w->turn_off_weapon();
    for (const auto* o : {&active_assault57, &active_fireaxe, &active_old_pistol, &Icon_assault57, &Icon_fireaxe,
                          &Icon_old_pistol})
        (*o)->set_active(false);
}

void polygon_fps_controller::on_physics_step() {
    walk_status();
    walk_execute();
    jumping();
    // A frame of several steps sees the press in each of them, while what the
    // first step took stays in the level until the frame ends: one press, one use.
    if (input().key_down(KeyCode::E) && used_in_frame_ != time().frame_count()) {
        // Say frame 120 holds three steps: the first stores 120 here and acts, the other two find
        // it equal and skip.
        used_in_frame_ = time().frame_count();
        action_execute();
    }
    aim_point->set_active(!input().button(engine::InputButton::Fire2));
    update_texts();
    // Should both keys go down in the same frame, O is handled second and the cursor ends up free.
    if (input().key_down(KeyCode::L)) input().set_cursor_locked(true);
    if (input().key_down(KeyCode::O)) input().set_cursor_locked(false);
}

// health_shown_ forces the first write: with player_health at 0, shown_health_ is 0 as well, and
// the comparison alone would leave the scene's own text standing.
void polygon_fps_controller::update_texts() {
    // Rewritten only on change: a text that stays the same costs nothing.
    if (!health_shown_ || shown_health_ != player_health) {
        health_gui->text = fmt::format("HP : {}", player_health);
        shown_health_ = player_health;
        health_shown_ = true;
    }
    // The last weapon that applies stands; with none active the text stays.
    const weapon_in_hands* shown = nullptr;
    if (active_assault57 && active_assault57->active_self()) shown = active_assault57->get_component<weapon_in_hands>();
    const bool axe_in_hands = active_fireaxe && active_fireaxe->active_self();
    // The axe cancels a rifle found above, but a pistol found below still wins; the axe text is
    // reached only when no weapon delivered counts.
    if (axe_in_hands) shown = nullptr;
    if (active_old_pistol && active_old_pistol->active_self()) shown = active_old_pistol->get_component<weapon_in_hands>();
    int magazine = 0, reserve = 0;
    if (shown && shown->ammo_counts(magazine, reserve)) {
        char buf[32];
        // format_to_n reports the full length even if it had to cut the text, hence the clamp
        // below. Two ints need at most 11 + 3 + 11 = 25 characters, so 32 bytes hold them whole.
        const auto end = fmt::format_to_n(buf, sizeof buf, "{} / {}", magazine, reserve);
        const std::string_view counts(buf, end.size < sizeof buf ? end.size : sizeof buf);
        if (ammo_gui->text != counts) ammo_gui->text.assign(counts);
    } else if (axe_in_hands && ammo_gui->text != " & ") {
        ammo_gui->text = " & ";
    }
}

void polygon_fps_controller::walk_status() {
    StanceFlags f;
    f.idle = idle;
    if (input().key_down(KeyCode::Q) && !already_toggles_cam) {
        already_toggles_cam = true;
        cam_toggled = !cam_toggled;
    }
    already_toggles_cam = false;
    const engine::Input& in = input();
    Key_w = in.key(KeyCode::W);
    Key_s = in.key(KeyCode::S);
    Key_d = in.key(KeyCode::D);
    Key_a = in.key(KeyCode::A);
    key_reload = in.key(KeyCode::R);
    key_duck = in.key(KeyCode::C);
    key_jump = in.key(KeyCode::Space);
    key_run = in.key(KeyCode::LeftShift);
    // The keys are matched by position to the fields of StanceKeys. All are bool, so a swapped
    // pair would compile and quietly exchange two controls.
    apply_stance_rules(f, StanceKeys{Key_w, Key_s, Key_d, Key_a, key_reload, key_duck, key_jump, key_run});
    // The one key member taken back from the rules: from here on it holds their result, not the
    // raw state of left Shift.
    key_run = f.key_run;
    idle = f.idle;
    forward = f.forward;
    back = f.back;
    right = f.right;
    left = f.left;
    forward_right = f.forward_right;
    back_right = f.back_right;
    forward_left = f.forward_left;
    back_left = f.back_left;
    duck = f.duck;
    duck_walk = f.duck_walk;
    reload = f.reload;
    jump = f.jump;
    run = f.run;
}

void polygon_fps_controller::walk_execute() {
    // Rebuilt from the members, so this also works when called by itself. reload, jump and key_run
    // are not copied and reach the effects as false.
    StanceFlags f;
    f.idle = idle;
    f.forward = forward;
    f.back = back;
    f.right = right;
    f.left = left;
    f.forward_right = forward_right;
    f.back_right = back_right;
    f.forward_left = forward_left;
    f.back_left = back_left;
    f.duck = duck;
    f.duck_walk = duck_walk;
    f.run = run;
    // Seeds the kept values from the members, so a factor changed from outside since the last step
    // counts even when no row writes it.
    effect_.walk_speed = walk_speed;
    effect_.forward_back = forward_back;
    effect_.right_left = right_left;
    effect_.walking_side = walking_side;
    apply_stance_effects(effect_, f);
    walking = effect_.walking;
    running = effect_.running;
    walking_side = effect_.walking_side;
    walk_speed = effect_.walk_speed;
    forward_back = effect_.forward_back;
    right_left = effect_.right_left;
    // A null state means no row applied: the stance name and the animator keep their last values,
    // and no null pointer is assigned to a std::string.
    if (effect_.state) {
        state = effect_.state;
        if (ani) {
            ani->set_integer(legs_id_, effect_.legs);
            if (effect_.legs_speed) ani->set_float(legs_speed_id_, *effect_.legs_speed);
        }
    }

    // old_state makes a sound start once per change. With walk, walk, run the first step plays
    // walk_clip, the second does nothing and the third swaps in run_clip. Coming to rest rewinds
    // and stops the source once.
    if (state == "idle") {
        if (old_state != "idle") {
            old_state = "idle";
            walk_sound->rewind();
            walk_sound->stop();
        }
    } else if (state != old_state) {
        const engine::AssetRef<engine::AudioClip>* clip = nullptr;
        if (state == "walk") clip = &walk_clip;
        else if (state == "run") clip = &run_clip;
        else if (state == "side_walk") clip = &walk_side_clip;
        else if (state == "duck_walk") clip = &walk_duck_clip;
        // A state with no clip above leaves both the sound and old_state alone, so returning from
        // it to the previous stance does not restart the footsteps.
        if (clip) {
            old_state = state;
            walk_sound->clip = *clip;
            walk_sound->rewind();
            walk_sound->play();
        }
    }

    engine::GameObject& me = game_object();
    // The step length is a scale on the speed here. With walk_speed 150, forward_back 1 and a 0.02
    // s step the result is 3 straight ahead; at 0.01 s the same values give 1.5.
    const engine::vec3 velocity =
        (me.forward() * forward_back + me.right() * right_left) * walk_speed * time().fixed_step();
    // Called even with a zero velocity, because jumping needs the grounded state that this move
    // refreshes.
    controller->simple_move(velocity);
}

// The arc is scripted per step, not per second. Leaving the ground sets 0.3; in the air, while
// jump stays set, each step first takes off 0.01, so the moves are 0.29, 0.28 and so on, reaching
// zero after about 30 steps and adding up to roughly 4.35 before they turn downward. Once jump is
// false the moves cease and jump_speed keeps its value.
void polygon_fps_controller::jumping() {
    engine::CharacterController& c = controller.checked();
    if (jump && c.isGrounded) {
        jump_speed = 0.3f;
        // The lift is no landing test: grounded stays what this step's simple
        // move found, so the scripted ascent starts in the next step, not this one.
        c.move(engine::vec3_up * 0.1f);
        c.isGrounded = true;
    }
    if (!c.isGrounded && jump) {
        jump_speed -= 0.01f;
        c.move(game_object().up() * jump_speed);
        // The cap comes after the move, so the fastest scripted fall is about 0.51 per step: -0.5
        // is lowered to -0.51, used, then raised back to -0.5.
        if (jump_speed < -0.5f) jump_speed = -0.5f;
    }
}

// Empty entries are skipped. The physics step does not call this, so changing _3rd alone leaves
// the heads as they are until it runs.
void polygon_fps_controller::head_3rd_status() {
    for (const auto& h : heads)
        if (h) h->set_active(!_3rd);
}

// The compiler checks the member half of each entry but not the quoted name, so renaming a member
// means checking its string by hand.
ENGINE_COMPONENT(polygon_fps_controller, "polygon_fps_controller") {
    using P = polygon_fps_controller;
    t.field("aim_point", &P::aim_point);
    t.field("shoot_handle", &P::shoot_handle);
    t.field("Key_w", &P::Key_w);
    t.field("Key_s", &P::Key_s);
    t.field("Key_d", &P::Key_d);
    t.field("Key_a", &P::Key_a);
    t.field("key_reload", &P::key_reload);
    t.field("key_duck", &P::key_duck);
    t.field("key_jump", &P::key_jump);
    t.field("key_run", &P::key_run);
    t.field("idle", &P::idle);
    t.field("forward", &P::forward);
    t.field("back", &P::back);
    t.field("right", &P::right);
    t.field("left", &P::left);
    t.field("forward_right", &P::forward_right);
    t.field("back_right", &P::back_right);
    t.field("forward_left", &P::forward_left);
    t.field("back_left", &P::back_left);
    t.field("duck", &P::duck);
    t.field("duck_walk", &P::duck_walk);
    t.field("reload", &P::reload);
    t.field("jump", &P::jump);
    t.field("run", &P::run);
    t.field("cam_toggled", &P::cam_toggled);
    t.field("vertical_float_spread", &P::vertical_float_spread);
    t.field("horizontal_float_spread", &P::horizontal_float_spread);
    t.field("player_health", &P::player_health);
    t.field("ammo_gui", &P::ammo_gui);
    t.field("health_gui", &P::health_gui);
    t.field("vertical_aim_bone_default", &P::vertical_aim_bone_default);
    t.field("min_angle", &P::min_angle);
    t.field("max_angle", &P::max_angle);
    t.field("vertical_speed", &P::vertical_speed);
    t.field("horizontal_speed", &P::horizontal_speed);
    t.field("saved_roation_X", &P::saved_roation_X);
    t.field("ani", &P::ani);
    t.field("walk_speed", &P::walk_speed);
    t.field("controller", &P::controller);
    t.field("forward_back", &P::forward_back);
    t.field("right_left", &P::right_left);
    t.field("jump_speed", &P::jump_speed);
    t.field("walking", &P::walking);
    t.field("running", &P::running);
    t.field("walking_side", &P::walking_side);
    t.field("state", &P::state);
    t.field("old_state", &P::old_state);
    t.field("walk_sound", &P::walk_sound);
    t.field("walk_clip", &P::walk_clip);
    t.field("run_clip", &P::run_clip);
    t.field("walk_side_clip", &P::walk_side_clip);
    t.field("walk_duck_clip", &P::walk_duck_clip);
    t.field("already_toggles_cam", &P::already_toggles_cam);
    t.field("cam", &P::cam);
    t.field("_3rd", &P::_3rd);
    t.field("heads", &P::heads);
    t.field("lamp_a", &P::lamp_a);
    t.field("lamp_laser_a", &P::lamp_laser_a);
    t.field("lamp_laser_b", &P::lamp_laser_b);
    t.field("laser_a", &P::laser_a);
    t.field("red_dot_a", &P::red_dot_a);
    t.field("red_dot_b", &P::red_dot_b);
    t.field("red_dot_c", &P::red_dot_c);
    t.field("red_dot_d", &P::red_dot_d);
    t.field("red_dot_e", &P::red_dot_e);
    t.field("scope_a", &P::scope_a);
    t.field("scope_b", &P::scope_b);
    t.field("scope_c", &P::scope_c);
    t.field("suppressor_a", &P::suppressor_a);
    t.field("suppressor_c", &P::suppressor_c);
    t.field("suppressor_d", &P::suppressor_d);
    t.field("drop_assault57", &P::drop_assault57);
    t.field("drop_fireaxe", &P::drop_fireaxe);
    t.field("drop_old_pistol", &P::drop_old_pistol);
    t.field("assault57_obj", &P::assault57_obj);
    t.field("old_pistol_obj", &P::old_pistol_obj);
    t.field("click", &P::click);
    t.field("destroy", &P::destroy);
    t.field("active_assault57", &P::active_assault57);
    t.field("active_fireaxe", &P::active_fireaxe);
    t.field("active_old_pistol", &P::active_old_pistol);
    t.field("Icon_assault57", &P::Icon_assault57);
    t.field("Icon_fireaxe", &P::Icon_fireaxe);
    t.field("Icon_old_pistol", &P::Icon_old_pistol);
    // Each take_ function rewrites both flags, so a value set by name lasts only until the next
    // one runs.
    t.field("assault57_bool", &P::assault57_bool);
    t.field("old_pistol_bool", &P::old_pistol_bool);
    t.field("animator_obj", &P::animator_obj);
    t.operation("walk_status", &P::walk_status);
    t.operation("walk_execute", &P::walk_execute);
    t.operation("jumping", &P::jumping);
    t.operation("head_3rd_status", &P::head_3rd_status);
    t.operation("exit_weapons", &P::exit_weapons);
    t.operation("action_execute", &P::action_execute);
    t.operation("check_weapon_drop", &P::check_weapon_drop);
    t.operation("aimming", &P::aimming);
}
