#pragma once
// polygon_fps_controller: the low-poly player, on the player's root object
// next to its character controller. Every physics step it turns the keys
// held into a stance (player/stance_rules.h), moves the character, plays
// footsteps, drives the legs of the character's animator, runs the simple
// jump and keeps the head-up texts current. It registers the player as a
// monster target at start-up and owns which carried weapon object is in the
// hands (exactly one active after start-up, if the scene had any).
//
// Keys: W A S D walk, left Shift run, C crouch, Space jump, R reload, Q
// toggles the third-person view, L locks the cursor, O frees it. The
// player's look sensitivity and inversion reach aiming through the input's
// mouse axes; the camera on `cam` takes the player's field of view once
// chosen (until then the scene's own).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/template_ref.h"
#include "player/stance_rules.h"

namespace engine {
class Animator;
class Camera;
class PlayerSettings;
class AudioSource;
class CharacterController;
class TextMesh;
} // namespace engine

class polygon_fps_controller : public engine::Component {
public:
    // Crosshair, shown while the aim button is up.
    engine::Ref<engine::GameObject> aim_point;
    // The object carrying the shot registration; firearms copy it.
    engine::Ref<engine::GameObject> shoot_handle;
    // Keys held this step.
    bool Key_w = false, Key_s = false, Key_d = false, Key_a = false;
    bool key_reload = false, key_duck = false, key_jump = false, key_run = false;
    // Stance flags; idle is latched (only running clears it).
    bool idle = false;
    bool forward = false, back = false, right = false, left = false;
    bool forward_right = false, back_right = false, forward_left = false, back_left = false;
    bool duck = false, duck_walk = false;
    bool reload = false;
    bool jump = false;
    bool run = false;
    // Third-person view requested; flipped by Q.
    bool cam_toggled = false;
    // Recoil kick of the last shot, degrees; consumed by the aiming step.
    float vertical_float_spread = 0.f, horizontal_float_spread = 0.f;
    int player_health = 0;
    engine::Ref<engine::TextMesh> ammo_gui;
    engine::Ref<engine::TextMesh> health_gui;
    // Aiming: the bone whose pitch is the view pitch, limits (degrees) and
    // mouse sensitivities (degrees per axis unit per second).
    engine::Ref<engine::GameObject> vertical_aim_bone_default;
    float min_angle = 0.f, max_angle = 0.f;
    float vertical_speed = 0.f, horizontal_speed = 0.f;
    float saved_roation_X = 0.f;
    engine::Ref<engine::Animator> ani;
    // Speed factor of the current stance: 0, 100, 150, 250 or 400 (per step
    // length: 250 at a 0.02 s step is 5 units per second).
    float walk_speed = 0.f;
    engine::Ref<engine::CharacterController> controller;
    // Direction factors along the player's forward and right axes.
    float forward_back = 0.f, right_left = 0.f;
    // Vertical move of the current jump, per physics step.
    float jump_speed = 0.f;
    // Motion summary of the last physics step, read by the weapons.
    bool walking = false, running = false, walking_side = false;
    // Footsteps: this step's stance name, and the one whose sound plays.
    std::string state, old_state;
    engine::Ref<engine::AudioSource> walk_sound;
    engine::AssetRef<engine::AudioClip> walk_clip, run_clip, walk_side_clip, walk_duck_clip;
    bool already_toggles_cam = false;
    // Camera: origin and direction of the use action.
    engine::Ref<engine::GameObject> cam;
    // Head meshes hidden while true; the active weapon sets it.
    bool _3rd = false;
    std::vector<engine::Ref<engine::GameObject>> heads;
    // Pick-up templates of the attachments and weapons.
    engine::TemplateRef lamp_a, lamp_laser_a, lamp_laser_b, laser_a;
    engine::TemplateRef red_dot_a, red_dot_b, red_dot_c, red_dot_d, red_dot_e;
    engine::TemplateRef scope_a, scope_b, scope_c;
    engine::TemplateRef suppressor_a, suppressor_c, suppressor_d;
    engine::TemplateRef drop_assault57, drop_fireaxe, drop_old_pistol;
    engine::Ref<engine::GameObject> assault57_obj, old_pistol_obj;
    engine::AssetRef<engine::AudioClip> click;
    bool destroy = false;
    // The carried weapon objects and their head-up icons.
    engine::Ref<engine::GameObject> active_assault57, active_fireaxe, active_old_pistol;
    engine::Ref<engine::GameObject> Icon_assault57, Icon_fireaxe, Icon_old_pistol;
    // Which firearm is in the hands (both false with the axe).
    bool assault57_bool = false, old_pistol_bool = false;
    // Carries the character animator; switched off and on after a weapon
    // change, which restarts its state machine.
    engine::Ref<engine::GameObject> animator_obj;

    void on_start() override;
    void on_physics_step() override;
    void on_after_frame() override {
        apply_field_of_view();
        aimming();
    }

    void walk_status();
    void walk_execute();
    void jumping();
    void head_3rd_status();
    // Puts every weapon away: the three weapon objects and icons go off.
    void exit_weapons();

    // Use action, pick-up and drop (player/pick_up.cpp): E looks for a
    // pick-up (tag "eq") straight ahead; `which` names a pick-up ID exactly.
    void action_execute();
    void picking_up(const std::string& which);
    void Drop(const std::string& which);
    void check_weapon_drop();
    // Mouse look with the recoil kick of the last shot (player/aimming.cpp).
    void aimming();
    // Brings the head-up texts up to date (done every physics step); the
    // death panel calls it too, as no step runs once it has stopped time.
    void update_texts();

private:
    void take_rifle();
    void take_axe();
    void take_pistol();
    void restart_animator();
    void apply_field_of_view();

    StanceEffect effect_;
    int legs_id_ = -1, legs_speed_id_ = -1;
    int shown_health_ = 0;
    bool health_shown_ = false;
    std::int64_t used_in_frame_ = -1; // frame of the last use action taken by E
    engine::Ref<engine::Camera> view_camera_;
    const engine::PlayerSettings* settings_ = nullptr; // the engine's, lives as long as it
};
