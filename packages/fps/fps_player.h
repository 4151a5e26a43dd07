#pragma once
// FpsPlayer: the first-person framework's player. It walks (W A S D or the
// arrows), runs (left shift), crouches while C is held (lower eyes, slower),
// looks (mouse axes), aims while Fire2 is held (the eyes' camera narrows to
// `aimFieldOfView`), jumps (space), fires the drawn weapon (Fire1), reloads
// it (R), throws a grenade (G), switches among owned weapons (Q, or 1 to 5),
// picks up the nearest weapon lying within `pickupReach` (F) and drops a
// weapon it picked up (T: it lands ahead as a copy of `droppedWeapon`, a
// WeaponPickup), has hit points, takes damage and dies. Look speed comes
// on top of the player's look sensitivity and inversion (the input's mouse
// axes carry them); the camera on `eyes` shows the player's field of view,
// once chosen, while not aiming. Its object needs a
// CharacterController and the tag "Player"; `eyes` is the camera object the
// player looks through, and the weapon objects sit under it.
//
// Contract with the game:
//   - Start-up: remembers the starting hit points; initialises the ad
//     service, shows its top banner and, when consent has been recorded,
//     initialises it once more.
//   - Every frame: shows "GiveHealth" in `healthKitText` and the drawn
//     weapon's rounds in `ammoText` ("loaded / in reserve" with a magazine,
//     "-" with none drawn); below 1 hit point,
//     reports the game over (MatchCalls::game_over) every frame; at 20 hit
//     points or below (but still alive), unless dismissed in this scene or
//     the game is paused (an end panel is up), shows `healthPanel` and sets
//     the game-time scale to 0.
//   - UseHealthKit: below the starting hit points and with "GiveHealth" at 1
//     or more, restores them and writes "GiveHealth" - 1.
//   - HealthPanelResume: asks for a rewarded video (its end does nothing),
//     scale 1, the health panel dismissed for the scene, hidden.
//   - WatchVideoHealth, WatchVideoAmmo: only ask for a rewarded video.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/template_ref.h"

namespace engine {
class Camera;
class PlayerSettings;
class GameObject;
class Text;
class CharacterController;
} // namespace engine

namespace fps {

class FpsWeapon;
class HitFeedback;

class FpsPlayer : public engine::Component {
public:
    // Fields, in scene order.
    int hitPoints = 100;
    float walkSpeed = 4.f;    // m/s
    float runSpeed = 7.f;     // m/s
    float jumpSpeed = 5.f;    // m/s upward at take-off
    float lookSpeed = 2.f;    // degrees per unit of mouse axis
    engine::Ref<engine::GameObject> eyes;
    std::vector<engine::Ref<engine::GameObject>> weapons; // switch order
    engine::Ref<FpsWeapon> grenade;
    engine::Ref<engine::Text> healthKitText;
    engine::Ref<engine::Text> healthText; // optional: hit points shown
    engine::Ref<engine::GameObject> healthPanel;
    bool healthPanelDismissed = false;
    float aimFieldOfView = 40.f; // degrees, while aiming
    float crouchEyeDrop = 0.6f;  // metres the eyes go down when crouched
    float crouchSpeed = 2.f;     // m/s
    float pickupReach = 2.5f;    // metres from the player to a weapon it picks up
    engine::TemplateRef droppedWeapon;    // a WeaponPickup left where a weapon is dropped
    engine::Ref<engine::Text> ammoText;   // optional
    engine::Ref<HitFeedback> feedback;    // optional: the HUD's hurt arrows, red edge and view kick
    engine::AssetRef<engine::AudioClip> deathSound; // once, as the hit points run out

    void on_start() override;
    void on_physics_step() override;
    void on_frame() override;

    void take_damage(int amount);
    // A blow from `from` (world position): the HUD shows where it came from.
    void take_damage(int amount, engine::vec3 from);
    bool dead() const { return hitPoints < 1; }
    int starting_hit_points() const { return start_hit_points_; }

    // ---- operations (buttons) ----------------------------------------------
    void UseHealthKit();
    void HealthPanelResume();
    void WatchVideoHealth();
    void WatchVideoAmmo();
    void NextWeapon();
    void SelectWeapon(float index); // 0-based place in `weapons`
    void Fire();
    void ThrowGrenade();
    void Jump();
    void Reload();
    void PickUpWeapon();
    void DropWeapon();

    bool aiming() const { return aiming_; }
    bool crouching() const { return crouching_; }

    // The drawn weapon (the active one of `weapons`), or null.
    FpsWeapon* drawn_weapon() const;

private:
    void request_video();
    void draw(std::size_t index);
    void set_aiming(bool on);
    void show_ammo();
    engine::vec3 aim_origin() const;
    engine::vec3 aim_direction() const;

    int start_hit_points_ = 100;
    float pitch_ = 0.f;
    bool kicked_ = false; // the eyes carry a hurt kick that must be taken off
    float vertical_speed_ = 0.f;
    bool jump_queued_ = false;
    bool aiming_ = false;
    bool crouching_ = false;
    float base_fov_ = 60.f;    // the camera's view before aiming
    float stand_eye_y_ = 0.f;  // the eyes' local height when standing
    int shown_loaded_ = -1, shown_ammo_ = -1, shown_magazine_ = -1;
    engine::Ref<engine::CharacterController> body_;
    engine::Ref<engine::Camera> camera_;
    const engine::PlayerSettings* settings_ = nullptr; // the engine's, lives as long as it
};

} // namespace fps
