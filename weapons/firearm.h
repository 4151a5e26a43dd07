#pragma once
// firearm: what the rifle (assault57) and the pistol (old_pistol) share. A
// firearm sits on its own weapon object, which the player keeps active only
// while it is in the hands. Every frame it reads the trigger ("Fire1") and
// aim ("Fire2"), copies the player's motion flags, picks a pose through its
// integer animator parameter, fires through a timed shot sequence (spread,
// recoil kick, flash, sound, shell, and a shot queued with shoot_handle),
// reloads through a timed reload sequence and eases the weapon camera.
//
// The set-up (set_up) runs at start-up and again each time the player takes
// the weapon into the hands; it is safe to run any number of times. Fields
// come from the scene: nothing has a meaningful default.
#include <vector>

#include "platform/animation/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/template_ref.h"
#include "weapons/firearm_rules.h"
#include "weapons/hand_weapon.h"

class polygon_fps_controller;
class shoot_handle;

class firearm : public hand_weapon {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> shoot_handle; // copied from the player at set-up
    float Power_bolt = 0.f;                       // bolt animation: 1 after a shot, falls to -1
    engine::Ref<engine::GameObject> player;       // carries polygon_fps_controller
    bool running = false, walking = false, walking_side = false, duck_walk = false, reload = false;
    bool _3rd_view = false;
    engine::vec3 _3rd_view_cam{0.f};
    bool button_shoot = false; // "Fire1" held this frame
    bool button_aim = false;   // "Fire2" held this frame
    bool cam_toggled = false;  // copy of the player's third-person request
    engine::Ref<engine::GameObject> Shoot_start_point; // muzzle point
    engine::TemplateRef muzzle;                          // flash, with muzzle_flash
    bool in_shoot = false;
    engine::SequenceHandle shooting;
    bool full_auto = false;
    float firerate = 0.f; // seconds waited after each automatic shot
    bool finished_shoot = false;
    engine::AssetRef<engine::AudioClip> silence_shoot_sound, shoot_sound;
    int Joule = 0; // damage of one shot
    float vertical_force = 0.f, horizontal_force = 0.f; // recoil kick ranges, degrees
    float spread_height = 0.f;                          // spread added per shot of a burst
    float current_spread = 0.f;
    int magazine_max = 0;
    int magazine_current = 0;
    int stored_bullets = 0;
    engine::AssetRef<engine::AudioClip> reload_unempty, reload_empty;
    engine::SequenceHandle reloading;
    bool in_reload = false;
    float reload_time = 0.f; // seconds, of the reload under way
    bool finished_reload_in_reload = false;
    engine::TemplateRef Clip_on_point; // one-shot sound carrier (AudioSource)
    engine::Ref<engine::GameObject> Cam; // weapon camera, eased in local space
    engine::Ref<engine::Animator> ani;
    engine::vec3 idle_cam{0.f}, aim_cam{0.f}, run_cam{0.f};
    engine::vec3 red_dot_a_cam{0.f}, red_dot_b_cam{0.f}, red_dot_c_cam{0.f}, red_dot_d_cam{0.f},
        red_dot_e_cam{0.f}, scope_a_cam{0.f}, scope_b_cam{0.f}, scope_c_cam{0.f};
    engine::Ref<engine::GameObject> red_dot_c_cam_obj, red_dot_e_cam_obj, scope_a_cam_obj, scope_b_cam_obj,
        scope_c_cam_obj;
    bool lamp_a_bool = false, lamp_laser_a_bool = false, lamp_laser_b_bool = false, laser_a_bool = false;
    bool red_dot_a_bool = false, red_dot_b_bool = false, red_dot_c_bool = false, red_dot_d_bool = false,
         red_dot_e_bool = false, scope_a_bool = false, scope_b_bool = false, scope_c_bool = false;
    bool suppressor_a_bool = false, suppressor_mac10_bool = false, suppressor_c_bool = false,
         suppressor_d_bool = false;
    engine::Ref<engine::GameObject> Equipment_holder_a, Equipment_holder_b;
    engine::Ref<engine::GameObject> lamp_a, lamp_laser_a, lamp_laser_b, laser_a, red_dot_a, red_dot_b, red_dot_c,
        red_dot_d, red_dot_e, scope_a, scope_b, scope_c, suppressor_a, suppressor_mac10, suppressor_c,
        suppressor_d;
    engine::vec3 shoot_origin_none_suppressor{0.f}, shoot_origin_suppressor{0.f};
    bool scope = false; // a sight is mounted
    bool Equipment_holder_a_bool = false, Equipment_holder_b_bool = false;
    engine::TemplateRef bullet_shell;
    engine::Ref<engine::GameObject> Bullet_shell_output;
    engine::vec3 Bullet_shell_output_position{0.f};

    // ---- hooks ----------------------------------------------------------------
    void on_start() override { set_up(); }
    void on_enabled() override;
    void on_frame() override;

    // ---- operations -----------------------------------------------------------
    void set_up() override;
    void Input_Status();
    engine::Sequence shoot();
    engine::Sequence reload_start();
    virtual void cam_equipment() = 0;
    virtual void change_equipment() = 0;
    void turn_off_weapon() override = 0;
    bool ammo_counts(int& magazine, int& reserve) const override {
        magazine = magazine_current;
        reserve = stored_bullets;
        return true;
    }
    void bullet_drop();

protected:
    // What the two weapons do differently.
    virtual const char* state_parameter() const = 0;
    virtual float bolt_fall() const = 0;
    virtual bool setup_sets_state() const = 0;
    virtual bool suppressed() const = 0;
    virtual void reload_kind(bool empty, float& seconds, int& state) const = 0;
    virtual firearm_rules::Pose pose(const firearm_rules::PoseInput& in) const = 0;

    void ease_cam(engine::vec3 target) { ease_local(Cam, target); }
    void set_state(int value);
    polygon_fps_controller& owner() { return owner_of(player); }
    // A one-shot sound at the muzzle, following it.
    void sound_at_muzzle(const engine::AssetRef<engine::AudioClip>& clip, float max_distance) {
        sound_at(Clip_on_point, Shoot_start_point, clip, max_distance);
    }
    // The camera positions both firearms share (third-person, idle, aim
    // without a sight, run); false in the third-person view, where nothing
    // else applies.
    bool ease_hand_cam(bool sight_mounted);

private:
    void resolve_animator_ids();

    const engine::Animator* ids_for_ = nullptr;
    int state_id_ = -1, speed_id_ = -1, bolt_id_ = -1;
};

// The scene fields both firearms share, in scene order.
template <class T>
void describe_firearm_fields(engine::TypeBuilder<T>& t) {
    t.field("shoot_handle", &T::shoot_handle);
    t.field("Power_bolt", &T::Power_bolt);
    t.field("player", &T::player);
    t.field("running", &T::running);
    t.field("walking", &T::walking);
    t.field("walking_side", &T::walking_side);
    t.field("duck_walk", &T::duck_walk);
    t.field("reload", &T::reload);
    t.field("_3rd_view", &T::_3rd_view);
    t.field("_3rd_view_cam", &T::_3rd_view_cam);
    t.field("button_shoot", &T::button_shoot);
    t.field("button_aim", &T::button_aim);
    t.field("cam_toggled", &T::cam_toggled);
    t.field("Shoot_start_point", &T::Shoot_start_point);
    t.field("muzzle", &T::muzzle);
    t.field("in_shoot", &T::in_shoot);
    t.field("full_auto", &T::full_auto);
    t.field("firerate", &T::firerate);
    t.field("finished_shoot", &T::finished_shoot);
    t.field("silence_shoot_sound", &T::silence_shoot_sound);
    t.field("shoot_sound", &T::shoot_sound);
    t.field("Joule", &T::Joule);
    t.field("vertical_force", &T::vertical_force);
    t.field("horizontal_force", &T::horizontal_force);
    t.field("spread_height", &T::spread_height);
    t.field("current_spread", &T::current_spread);
    t.field("magazine_max", &T::magazine_max);
    t.field("magazine_current", &T::magazine_current);
    t.field("stored_bullets", &T::stored_bullets);
    t.field("reload_unempty", &T::reload_unempty);
    t.field("reload_empty", &T::reload_empty);
    t.field("in_reload", &T::in_reload);
    t.field("reload_time", &T::reload_time);
    t.field("finished_reload_in_reload", &T::finished_reload_in_reload);
    t.field("Clip_on_point", &T::Clip_on_point);
    t.field("Cam", &T::Cam);
    t.field("ani", &T::ani);
    t.field("idle_cam", &T::idle_cam);
    t.field("aim_cam", &T::aim_cam);
    t.field("run_cam", &T::run_cam);
    t.field("red_dot_a_cam", &T::red_dot_a_cam);
    t.field("red_dot_b_cam", &T::red_dot_b_cam);
    t.field("red_dot_c_cam", &T::red_dot_c_cam);
    t.field("red_dot_d_cam", &T::red_dot_d_cam);
    t.field("red_dot_e_cam", &T::red_dot_e_cam);
    t.field("scope_a_cam", &T::scope_a_cam);
    t.field("scope_b_cam", &T::scope_b_cam);
    t.field("scope_c_cam", &T::scope_c_cam);
    t.field("red_dot_c_cam_obj", &T::red_dot_c_cam_obj);
    t.field("red_dot_e_cam_obj", &T::red_dot_e_cam_obj);
    t.field("scope_a_cam_obj", &T::scope_a_cam_obj);
    t.field("scope_b_cam_obj", &T::scope_b_cam_obj);
    t.field("scope_c_cam_obj", &T::scope_c_cam_obj);
    t.field("lamp_a_bool", &T::lamp_a_bool);
    t.field("lamp_laser_a_bool", &T::lamp_laser_a_bool);
    t.field("lamp_laser_b_bool", &T::lamp_laser_b_bool);
    t.field("laser_a_bool", &T::laser_a_bool);
    t.field("red_dot_a_bool", &T::red_dot_a_bool);
    t.field("red_dot_b_bool", &T::red_dot_b_bool);
    t.field("red_dot_c_bool", &T::red_dot_c_bool);
    t.field("red_dot_d_bool", &T::red_dot_d_bool);
    t.field("red_dot_e_bool", &T::red_dot_e_bool);
    t.field("scope_a_bool", &T::scope_a_bool);
    t.field("scope_b_bool", &T::scope_b_bool);
    t.field("scope_c_bool", &T::scope_c_bool);
    t.field("suppressor_a_bool", &T::suppressor_a_bool);
    t.field("suppressor_mac10_bool", &T::suppressor_mac10_bool);
    t.field("suppressor_c_bool", &T::suppressor_c_bool);
    t.field("suppressor_d_bool", &T::suppressor_d_bool);
    t.field("Equipment_holder_a", &T::Equipment_holder_a);
    t.field("Equipment_holder_b", &T::Equipment_holder_b);
    t.field("lamp_a", &T::lamp_a);
    t.field("lamp_laser_a", &T::lamp_laser_a);
    t.field("lamp_laser_b", &T::lamp_laser_b);
    t.field("laser_a", &T::laser_a);
    t.field("red_dot_a", &T::red_dot_a);
    t.field("red_dot_b", &T::red_dot_b);
    t.field("red_dot_c", &T::red_dot_c);
    t.field("red_dot_d", &T::red_dot_d);
    t.field("red_dot_e", &T::red_dot_e);
    t.field("scope_a", &T::scope_a);
    t.field("scope_b", &T::scope_b);
    t.field("scope_c", &T::scope_c);
    t.field("suppressor_a", &T::suppressor_a);
    t.field("suppressor_mac10", &T::suppressor_mac10);
    t.field("suppressor_c", &T::suppressor_c);
    t.field("suppressor_d", &T::suppressor_d);
    t.field("shoot_origin_none_suppressor", &T::shoot_origin_none_suppressor);
    t.field("shoot_origin_suppressor", &T::shoot_origin_suppressor);
    t.field("scope", &T::scope);
    t.field("Equipment_holder_a_bool", &T::Equipment_holder_a_bool);
    t.field("Equipment_holder_b_bool", &T::Equipment_holder_b_bool);
    t.field("bullet_shell", &T::bullet_shell);
    t.field("Bullet_shell_output", &T::Bullet_shell_output);
    t.field("Bullet_shell_output_position", &T::Bullet_shell_output_position);
    t.operation("Input_Status", &T::Input_Status);
    t.operation("cam_equipment", &T::cam_equipment);
    t.operation("change_equipment", &T::change_equipment);
    t.operation("turn_off_weapon", &T::turn_off_weapon);
    t.operation("bullet_drop", &T::bullet_drop);
    t.operation("set_up", &T::set_up);
}
