/*
 * Turns input into the player's motion, view, shooting and pick-ups, and keeps the HUD texts and
 * the low-health pause current. Start-up caches the body, the camera and the standing eye height
 * that later steps read. The physics step does walking, gravity and jumps, while the frame step
 * does looking, aiming, crouching and the action keys, which call the same operations that are
 * registered as buttons. Falling hit points tie the parts together: once dead() is true, walking,
 * looking and firing stop, though gravity still acts. Which weapon is drawn is not stored but read
 * from which weapon object is active.
 */
#include "packages/fps/fps_player.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "packages/ads/ad_service.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "packages/fps/fps_keys.h"
#include "packages/fps/fps_weapon.h"
#include "packages/fps/hit_feedback.h"
#include "packages/fps/weapon_pickup_point.h"
#include "packages/fps/match_calls.h"
#include "platform/core/log.h"
#include "platform/core/saturating.h"
#include "platform/input/player_settings.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/character_controller.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "packages/touch/touch_input.h"
#include "platform/ui/text.h"

namespace fps {

using namespace engine;

namespace {
constexpr float gravity = 9.81f;
// Degrees up or down; stopping short of 90 keeps the player's own look from tipping over the
// vertical.
constexpr float max_pitch = 80.f;
constexpr int health_panel_at = 20;
} // namespace

void FpsPlayer::on_start() {
    // The scene's value becomes the level UseHealthKit restores to and the full mark passed to the
    // HUD, so it has to be read before anything lowers hitPoints.
    start_hit_points_ = hitPoints;
    body_ = game_object().get_component<CharacterController>();
    // Crouching eases towards this height less crouchEyeDrop, so the eyes must be at standing
    // height when this runs.
    if (eyes != nullptr) stand_eye_y_ = eyes->local_position().y;
    if (eyes != nullptr) camera_ = eyes->get_component<Camera>();
    settings_ = &player_settings(engine());
    // Mouse play looks round by the mouse's motion: the cursor is held while
    // the level runs (the engine frees it under panels and adverts). Touch
    // play keeps the pointer for its on-screen controls.
    if (!touch_play_forced(engine())) input().set_cursor_locked(true);
    AdService& ads = ad_service(engine());
    ads.initialize();
    ads.show_banner_top();
    if (ads.has_consent()) ads.initialize();
}

// ---- movement ---------------------------------------------------------------------
void FpsPlayer::on_physics_step() {
    if (input().key_down(KeyCode::Space)) jump_queued_ = true;
    if (body_ == nullptr) return;
    const float dt = time().frame_time();
    vec3 move{0.f};
    if (!dead()) {
        const float x = input().axis(InputAxis::Horizontal);
        const float z = input().axis(InputAxis::Vertical);
        vec3 wish = game_object().right() * x + game_object().forward() * z;
        // The walk stays level even if the object's axes tilt; height belongs to vertical_speed_
        // alone.
        wish.y = 0.f;
        // Only shortens. Forward and sideways together have length 1.41 and would walk 41% faster,
        // while a half-pushed axis of 0.5 keeps its half speed.
        if (glm::length(wish) > 1.f) wish = glm::normalize(wish);
        const bool running = input().key(KeyCode::LeftShift) || input().key(KeyCode::RightShift);
        // Crouching is tested first, so C held together with shift gives crouchSpeed.
        const float speed = input().key(KeyCode::C) ? crouchSpeed : running ? runSpeed : walkSpeed;
        move = wish * speed * dt;
    }
    // Take-off replaces the downward speed, and gravity sets in from the next step; at the default
    // 5 m/s the jump rises about 25 / (2 * 9.81) = 1.27 m. A dead player drops to the branches
    // below, so a body killed in mid-air still comes down.
    if (body_->isGrounded && jump_queued_ && !dead()) vertical_speed_ = jumpSpeed;
    else if (body_->isGrounded && vertical_speed_ < 0.f) vertical_speed_ = -1.f; // keeps it pressed to the ground
    else vertical_speed_ -= gravity * dt;
    // Cleared whether or not the jump happened, so a press in mid-air is dropped and does not fire
    // on landing.
    jump_queued_ = false;
    move.y = vertical_speed_ * dt;
    body_->move(move);
}

// ---- per frame ------------------------------------------------------------------------
void FpsPlayer::on_frame() {
    // The player's own field of view, once chosen; aiming narrows the view from it and gives it back.
    if (camera_ != nullptr && !aiming_ && settings_->chosen(FloatSetting::FieldOfView))
        camera_->fieldOfView = settings_->get(FloatSetting::FieldOfView);
    // Under a panel or an advert (no game time) the player neither looks
    // round nor shoots: the mouse and keys are the panel's.
    if (!dead() && time().running()) {
        auto& in = input();
        const float yaw = in.axis(InputAxis::MouseX) * lookSpeed;
        const float pitch = -in.axis(InputAxis::MouseY) * lookSpeed;
        if (yaw != 0.f) game_object().rotate({0.f, yaw, 0.f});
        // A blow kicks the view up for a moment, over the player's own pitch.
        const float kick = feedback != nullptr ? feedback->kick() : 0.f;
        // kicked_ lets this run once more after the kick has gone back to 0, so the eyes are set
        // to the bare pitch again. Without it the view would stay tilted until the mouse next
        // moved up or down.
        if ((pitch != 0.f || kick != 0.f || kicked_) && eyes != nullptr) {
            // pitch_ holds the player's own look only. The kick is taken off as the angle is
            // written, so it cannot add up from frame to frame.
            pitch_ = std::clamp(pitch_ + pitch, -max_pitch, max_pitch);
            eyes->set_local_euler_angles({pitch_ - kick, 0.f, 0.f});
            kicked_ = kick != 0.f;
        }
        // Called only when the button changes: each call with true saves the current field of
        // view, and repeating it while held would save the narrowed view as the one to go back to.
        if (in.button(InputButton::Fire2) != aiming_) set_aiming(!aiming_);
        crouching_ = in.key(KeyCode::C);
        if (eyes != nullptr) {
            // The eyes ease down and up rather than jump.
            vec3 p = eyes->local_position();
            const float target = stand_eye_y_ - (crouching_ ? crouchEyeDrop : 0.f);
            // 4 metres a second, so the default drop of 0.6 m takes 0.15 s. The min and max below
            // land exactly on the target, which lets the comparison end the motion.
            const float step = 4.f * time().frame_time();
            if (p.y != target) {
                p.y = p.y < target ? std::min(p.y + step, target) : std::max(p.y - step, target);
                eyes->set_local_position(p);
            }
        }
        // Tested as held, so a fire call goes out every frame and the weapon's own ready() sets
        // the pace.
        if (in.button(InputButton::Fire1)) Fire();
        if (in.key_down(KeyCode::R)) Reload();
        if (in.key_down(KeyCode::H)) UseHealthKit(); // the HUD's button, for a held mouse
        if (in.key_down(KeyCode::F)) PickUpWeapon();
        if (in.key_down(KeyCode::T)) DropWeapon();
        if (in.key_down(KeyCode::G)) ThrowGrenade();
        if (in.key_down(KeyCode::Q)) NextWeapon();
        // Relies on the digit key codes following one another from Alpha1. Digits past the last
        // weapon are refused by SelectWeapon.
        for (int i = 0; i < 9; ++i)
            if (in.key_down(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + i))) SelectWeapon(float(i));
    }

    const int kits = prefs().get_int(keys::GiveHealth);
    if (healthText != nullptr) healthText->text = std::to_string(std::max(hitPoints, 0));
    if (ammoText != nullptr) show_ammo();
    healthKitText->text = std::to_string(kits);
    if (feedback != nullptr) feedback->set_health(hitPoints, start_hit_points_);
    if (hitPoints < 1) call_game_over(engine());
    // The low-health panel is for the living in a running match: over the
    // game-over or the level-complete panel (the game already paused) it
    // would hide their buttons, and its resume would unpause an ended match.
    if (hitPoints <= health_panel_at && hitPoints >= 1 && !healthPanelDismissed && time().time_scale() > 0.f) {
        // Stopping time also makes the condition above false, so the panel is raised once.
        // HealthPanelResume has to set healthPanelDismissed as it restarts time, or the next frame
        // would stop the game again.
        healthPanel->set_active(true);
        time().set_time_scale(0.f);
    }
}

// Zero and negative amounts are dropped, so a blow cannot heal. Comparing the state before and
// after makes the death sound play on the blow that crosses below 1 and not on later ones. Hit
// points may go negative, 5 less 25 being -20, and the HUD text shows that as 0.
void FpsPlayer::take_damage(int amount) {
    if (amount <= 0) return;
    const bool was_alive = !dead();
    hitPoints = engine::saturating_sub(hitPoints, amount);
    if (was_alive && dead() && deathSound) play_clip_at_point(engine(), deathSound, game_object().position(), 1.f);
}

void FpsPlayer::take_damage(int amount, vec3 from) {
    // The other overload has the same test, but without this one a blow of 0 would still show the
    // hurt marker.
    if (amount <= 0) return;
    take_damage(amount);
    if (feedback != nullptr) feedback->show_hurt(from, game_object().position(), aim_direction());
}

// ---- operations ------------------------------------------------------------------------
void FpsPlayer::UseHealthKit() {
    const int kits = prefs().get_int(keys::GiveHealth);
    // Both tests come before the kit is spent, so one used at full health is not lost. With a
    // start of 100, 35 hit points and 2 kits, this leaves 100 and 1.
    if (hitPoints < start_hit_points_ && kits >= 1) {
        hitPoints = start_hit_points_;
        prefs().set_int(keys::GiveHealth, kits - 1);
    }
}

void FpsPlayer::request_video() {
    ad_service(engine()).show_rewarded_video(*this, [](bool) {});
}

void FpsPlayer::HealthPanelResume() {
    request_video();
    time().set_time_scale(1.f);
    healthPanelDismissed = true;
    healthPanel->set_active(false);
}

void FpsPlayer::WatchVideoHealth() { request_video(); }
void FpsPlayer::WatchVideoAmmo() { request_video(); }

// The first active entry in list order that carries an FpsWeapon wins; empty entries and other
// objects are passed over. It relies on draw() leaving one weapon active.
FpsWeapon* FpsPlayer::drawn_weapon() const {
    for (const auto& w : weapons)
        if (GameObject* o = w.get(); o && o->active_self())
            if (auto* fw = o->get_component<FpsWeapon>()) return fw;
    return nullptr;
}

// The others are put away before the chosen one comes up, so two are not active together. The
// index must be below weapons.size(): NextWeapon and DropWeapon wrap it, SelectWeapon compares it.
void FpsPlayer::draw(std::size_t index) {
    for (std::size_t i = 0; i < weapons.size(); ++i)
        if (GameObject* o = weapons[i].get(); o && i != index) o->set_active(false);
    if (GameObject* o = weapons[index].get()) o->set_active(true);
}

void FpsPlayer::NextWeapon() {
    if (weapons.empty()) return;
    std::size_t at = 0;
    for (std::size_t i = 0; i < weapons.size(); ++i)
        if (weapons[i] != nullptr && weapons[i]->active_self()) at = i;
    // Searches forward with wrap-around and ends on the starting place itself: with 4 weapons and
    // at = 2 it tries 3, 0, 1, 2. A sole owned weapon is thus found again and simply stays in
    // hand.
    for (std::size_t step = 1; step <= weapons.size(); ++step) {
        const std::size_t i = (at + step) % weapons.size();
        GameObject* o = weapons[i].get();
        auto* w = o ? o->get_component<FpsWeapon>() : nullptr;
        if (w && w->haveWeapon) {
            if (i != at) draw(i);
            return;
        }
    }
}

void FpsPlayer::SelectWeapon(float index) {
    // Negative values become 0 and fractions are cut, so 2.9 picks place 2. A place that is out of
    // range, empty or not owned leaves the drawn weapon as it is.
    const auto i = static_cast<std::size_t>(std::max(index, 0.f));
    if (i >= weapons.size() || weapons[i] == nullptr) return;
    auto* w = weapons[i]->get_component<FpsWeapon>();
    if (w && w->haveWeapon) draw(i);
}

vec3 FpsPlayer::aim_origin() const { return eyes != nullptr ? eyes->position() : game_object().position(); }
vec3 FpsPlayer::aim_direction() const { return eyes != nullptr ? eyes->forward() : game_object().forward(); }

void FpsPlayer::Fire() {
    if (dead()) return;
    if (FpsWeapon* w = drawn_weapon(); w && w->haveWeapon) w->fire(aim_origin(), aim_direction());
}

void FpsPlayer::ThrowGrenade() {
    if (dead() || grenade == nullptr) return;
    // The grenade is fired straight from its own weapon component, without being drawn, so the
    // firearm stays in hand.
    grenade->fire(aim_origin(), aim_direction());
}

void FpsPlayer::Jump() { jump_queued_ = true; }

void FpsPlayer::Reload() {
    if (FpsWeapon* w = drawn_weapon(); w && !dead()) w->Reload();
}

void FpsPlayer::set_aiming(bool on) {
    // Set even when there is no camera, so the comparison with the button in on_frame settles
    // instead of calling here every frame.
    aiming_ = on;
    Camera* cam = eyes != nullptr ? eyes->get_component<Camera>() : nullptr;
    if (!cam) return;
    // The view goes back to what it was, whatever set it before aiming.
    if (on) {
        base_fov_ = cam->fieldOfView;
        cam->fieldOfView = aimFieldOfView;
    } else {
        cam->fieldOfView = base_fov_;
    }
}

void FpsPlayer::PickUpWeapon() {
    if (dead()) return;
    WeaponPickupPoint* nearest = nullptr;
    // Starts at the reach and then shrinks, serving as both limit and best so far: with a reach of
    // 2.5, points at 3.0, 2.0 and 1.5 are refused, taken and then beaten.
    float best = pickupReach;
    for (WeaponPickupPoint* p : engine().find_objects_of_type<WeaponPickupPoint>()) {
        const float d = glm::distance(p->game_object().position(), game_object().position());
        if (!p->taken() && d <= best) {
            nearest = p;
            best = d;
        }
    }
    if (nearest) nearest->PickUp();
}

void FpsPlayer::DropWeapon() {
    FpsWeapon* w = drawn_weapon();
    // Only what was picked up here can be left behind: bought weapons are
    // the player's for good, and without a template it would just vanish.
    if (dead() || !w || !w->pickedUp || w->isGrenade || !droppedWeapon) return;
    vec3 ahead = game_object().forward();
    ahead.y = 0.f;
    // A forward axis that is nearly vertical has no level part left to normalise, so a fixed
    // direction stands in and keeps the position a valid number.
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : vec3{0.f, 0.f, 1.f};
    vec3 at = game_object().position() + ahead * 1.2f;
    RaycastHit ground;
    // The ray starts 0.5 m above the spot and is 4 m long, so it finds ground down to 3.5 m below.
    // With no hit the weapon is left at the player's own height.
    if (raycast(engine(), at + vec3{0.f, 0.5f, 0.f}, {0.f, -1.f, 0.f}, ground, 4.f)) at = ground.point + vec3{0.f, 0.12f, 0.f};
    GameObject* left = engine().instantiate(droppedWeapon, at, game_object().rotation());
    WeaponPickupPoint* pickup = left ? left->get_component<WeaponPickupPoint>() : nullptr;
    // Tested before the weapon's flags change, so a failed drop leaves it in the player's hands,
    // and the useless copy is removed.
    if (!pickup) {
        if (left) engine().destroy(*left);
        log().warning(fmt::format("FpsPlayer on '{}': the dropped-weapon template has no WeaponPickup",
                                  game_object().path()));
        return;
    }
    pickup->lay_down(w->game_object().name(), w->weaponName);
    w->haveWeapon = false;
    w->pickedUp = false;
    std::size_t at_index = 0;
    for (std::size_t i = 0; i < weapons.size(); ++i)
        if (weapons[i].get() == &w->game_object()) at_index = i;
    // Done here because the search below calls draw() only if another owned weapon exists. With
    // none, nothing stays active and the ammunition text becomes "-".
    w->game_object().set_active(false);
    for (std::size_t step = 1; step < weapons.size(); ++step) {
        const std::size_t i = (at_index + step) % weapons.size();
        GameObject* o = weapons[i].get();
        if (auto* next = o ? o->get_component<FpsWeapon>() : nullptr; next && next->haveWeapon) {
            draw(i);
            break;
        }
    }
}

// Runs every frame but rewrites the text only when one of the three numbers has changed. With 30
// rounds carried and 12 in the magazine it reads "12 / 18".
void FpsPlayer::show_ammo() {
    const FpsWeapon* w = drawn_weapon();
    const int loaded = w ? w->loaded : -1, ammo = w ? w->ammo : -1, magazine = w ? w->magazineSize : -1;
    if (loaded == shown_loaded_ && ammo == shown_ammo_ && magazine == shown_magazine_) return;
    shown_loaded_ = loaded;
    shown_ammo_ = ammo;
    shown_magazine_ = magazine;
    std::string& t = ammoText->text;
    t.clear();
    if (!w) t = "-";
    // In the magazine / in reserve: a shot takes from the first number only.
    else if (magazine > 0) fmt::format_to(std::back_inserter(t), "{} / {}", loaded, std::max(ammo - loaded, 0));
    else fmt::format_to(std::back_inserter(t), "{}", ammo);
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsPlayer, "FpsPlayer") {
    using P = fps::FpsPlayer;
    t.field("hitPoints", &P::hitPoints);
    t.field("walkSpeed", &P::walkSpeed);
    t.field("runSpeed", &P::runSpeed);
    t.field("jumpSpeed", &P::jumpSpeed);
    t.field("lookSpeed", &P::lookSpeed);
    t.field("eyes", &P::eyes);
    t.field("weapons", &P::weapons);
    t.field("grenade", &P::grenade);
    t.field("healthKitText", &P::healthKitText);
    t.field("healthText", &P::healthText);
    t.field("healthPanel", &P::healthPanel);
    t.field("healthPanelDismissed", &P::healthPanelDismissed);
    t.field("aimFieldOfView", &P::aimFieldOfView);
    t.field("crouchEyeDrop", &P::crouchEyeDrop);
    t.field("crouchSpeed", &P::crouchSpeed);
    t.field("pickupReach", &P::pickupReach);
    t.field("droppedWeapon", &P::droppedWeapon);
    t.field("ammoText", &P::ammoText);
    t.field("feedback", &P::feedback);
    t.field("deathSound", &P::deathSound);
    t.operation("UseHealthKit", &P::UseHealthKit);
    t.operation("HealthPanelResume", &P::HealthPanelResume);
    t.operation("WatchVideoHealth", &P::WatchVideoHealth);
    t.operation("WatchVideoAmmo", &P::WatchVideoAmmo);
    t.operation("NextWeapon", &P::NextWeapon);
    t.operation("SelectWeapon", &P::SelectWeapon);
    t.operation("Fire", &P::Fire);
    t.operation("ThrowGrenade", &P::ThrowGrenade);
    t.operation("Jump", &P::Jump);
    t.operation("Reload", &P::Reload);
    t.operation("PickUpWeapon", &P::PickUpWeapon);
    t.operation("DropWeapon", &P::DropWeapon);
}
