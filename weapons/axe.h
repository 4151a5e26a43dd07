#pragma once
// axe: the melee weapon. The trigger starts a timed swing; from 0.1 s to
// 0.676975 s into it the hit collider is switched on, and whatever it
// touches is damaged by the contact-damage component on that collider (the
// axe deals no damage itself). Holding the trigger swings back to back.
// No ammunition, no reload, no attachments, no set-up operation.
//
// Weapon state values of "axe": -1 put away, 0 idle, 1 walking, 2 running,
// 3 swing.
#include "platform/animation/animator.h"
#include "weapons/hand_weapon.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/template_ref.h"

class polygon_fps_controller;

class axe : public hand_weapon {
public:
    // Fields, in scene order.
    engine::AssetRef<engine::AudioClip> axe_hit_sound;
    engine::Ref<engine::GameObject> player;
    bool running = false, walking = false, duck_walk = false;
    bool _3rd_view = false;
    engine::vec3 _3rd_view_cam{0.f};
    bool button_shoot = false;
    bool button_aim = false;
    bool cam_toggled = false;
    bool in_shoot = false;
    engine::SequenceHandle shooting;
    engine::Ref<engine::GameObject> hit_collider; // active only in the hit window
    engine::Ref<engine::GameObject> Shoot_start_point;
    engine::TemplateRef Clip_on_point;
    engine::Ref<engine::GameObject> Cam;
    engine::Ref<engine::Animator> ani;
    engine::vec3 idle_cam{0.f}, aim_cam{0.f}, run_cam{0.f};

    // Seconds from the swing pose to the hit window, and its length.
    static constexpr float hit_delay = 0.1f;
    static constexpr float hit_window = 0.576975f;

    void on_enabled() override;
    void on_frame() override;

    void Input_Status();
    engine::Sequence hit();
    void cam_equipment();
    void turn_off_weapon() override;

private:
    polygon_fps_controller& owner() { return owner_of(player); }
    void ease_cam(engine::vec3 target) { ease_local(Cam, target); }
    engine::Animator& animator();
    const engine::Animator* ids_for_ = nullptr;
    int state_id_ = -1, speed_id_ = -1;
};
