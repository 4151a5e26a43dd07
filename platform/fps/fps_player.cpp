/*
 * Drives the first-person player: movement runs in the physics step, while looking, firing, weapon
 * changes and the health display run in the frame hook. Key presses and registered operations end
 * in the same methods, so those methods check for death and missing objects themselves. A jump is
 * only a queued flag that a physics step consumes. Damage merely lowers hitPoints; the frame hook
 * polls that value and then reports the lost match or opens the low-health panel.
 */
#include "platform/fps/fps_player.h"

#include <algorithm>
#include <string>

#include "platform/ads/ad_service.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/fps/fps_keys.h"
#include "platform/fps/fps_weapon.h"
#include "platform/fps/match_calls.h"
#include "platform/physics/character_controller.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text.h"

namespace fps {

using namespace engine;

namespace {
constexpr float gravity = 9.81f;
constexpr float max_pitch = 80.f;
constexpr int health_panel_at = 20;
} // namespace

void FpsPlayer::on_start() {
    // The starting value is the level a health kit restores to; later changes to hitPoints do not
    // move it.
    start_hit_points_ = hitPoints;
    body_ = game_object().get_component<CharacterController>();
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
    // A dead player gets no horizontal motion, but the vertical part below still runs, so a body
    // killed in mid-air comes down.
    if (!dead()) {
        const float x = input().axis(InputAxis::Horizontal);
        const float z = input().axis(InputAxis::Vertical);
        vec3 wish = game_object().right() * x + game_object().forward() * z;
        // Height belongs to vertical_speed_ alone; a tilted object must not turn walking into
        // climbing.
        wish.y = 0.f;
        // Forward plus right has length 1.41 and is cut to 1, so diagonals are no faster. Shorter
        // vectors keep their length.
        if (glm::length(wish) > 1.f) wish = glm::normalize(wish);
        const bool running = input().key(KeyCode::LeftShift) || input().key(KeyCode::RightShift);
        move = wish * (running ? runSpeed : walkSpeed) * dt;
    }
    // A jump needs ground contact; otherwise gravity is taken off step by step. With a jumpSpeed
    // of 5 and steps of 0.02 s, the speed is 5 in the first step and 5 - 0.1962 = 4.8038 in the
    // next.
    if (body_->isGrounded && jump_queued_ && !dead()) vertical_speed_ = jumpSpeed;
    else if (body_->isGrounded && vertical_speed_ < 0.f) vertical_speed_ = -1.f; // keeps it pressed to the ground
    else vertical_speed_ -= gravity * dt;
    // Cleared whether or not the jump took place, so a press in mid-air is dropped instead of
    // firing on landing.
    jump_queued_ = false;
    move.y = vertical_speed_ * dt;
    body_->move(move);
}

// ---- per frame ------------------------------------------------------------------------
void FpsPlayer::on_frame() {
    if (!dead()) {
        auto& in = input();
        // Yaw turns the whole object and with it the walking direction; pitch tilts only the eyes,
        // so looking up or down leaves movement level.
        const float yaw = in.axis(InputAxis::MouseX) * lookSpeed;
        const float pitch = -in.axis(InputAxis::MouseY) * lookSpeed;
        if (yaw != 0.f) game_object().rotate({0.f, yaw, 0.f});
        if (pitch != 0.f && eyes != nullptr) {
            // The angle is accumulated here and clamped before it is applied: 75 plus 10 stops at
            // 80, and a following -10 gives 70 at once, with no overshoot to unwind.
            pitch_ = std::clamp(pitch_ + pitch, -max_pitch, max_pitch);
            eyes->set_local_euler_angles({pitch_, 0.f, 0.f});
        }
        // Fire1 is polled while held, and the weapon's own readiness paces the shots. The keys
        // below act once per press.
        if (in.button(InputButton::Fire1)) Fire();
        if (in.key_down(KeyCode::G)) ThrowGrenade();
        if (in.key_down(KeyCode::Q)) NextWeapon();
        // Relies on the codes of the digit keys following each other from Alpha1; SelectWeapon()
        // ignores slots that do not exist.
        for (int i = 0; i < 5; ++i)
            if (in.key_down(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + i))) SelectWeapon(float(i));
    }

    const int kits = prefs().get_int(keys::GiveHealth);
    if (healthText != nullptr) healthText->text = std::to_string(std::max(hitPoints, 0));
    healthKitText->text = std::to_string(kits);
    // Polling hitPoints, rather than reacting in take_damage(), also catches a value written
    // straight to the field.
    if (hitPoints < 1) call_game_over();
    // The low-health panel is for the living: over the game-over panel it
    // would hide its buttons and could unpause a lost match.
    if (hitPoints <= health_panel_at && hitPoints >= 1 && !healthPanelDismissed) {
        // Runs again each frame at 1 to 20 hit points, so game time stays stopped until the panel
        // is dismissed or the health changes.
        healthPanel->set_active(true);
        time().set_time_scale(0.f);
    }
}

void FpsPlayer::take_damage(int amount) {
    // Negative amounts are refused too, since subtracting them would heal.
    if (amount <= 0) return;
    hitPoints -= amount;
}

// ---- operations ------------------------------------------------------------------------
void FpsPlayer::UseHealthKit() {
    // A kit is spent only when there is something to heal: at 30 of 100 with 3 kits, the player
    // ends at 100 with 2.
    const int kits = prefs().get_int(keys::GiveHealth);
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
    // Without this flag the next on_frame() would reopen the panel and stop time again. While it
    // stays set, a later drop to 20 does not open the panel either.
    healthPanelDismissed = true;
    healthPanel->set_active(false);
}

void FpsPlayer::WatchVideoHealth() { request_video(); }
void FpsPlayer::WatchVideoAmmo() { request_video(); }

// The active object decides what is drawn; no separate index is kept. With several active, the
// first in list order wins, and empty slots are skipped.
FpsWeapon* FpsPlayer::drawn_weapon() const {
    for (const auto& w : weapons)
        if (GameObject* o = w.get(); o && o->active_self())
            if (auto* fw = o->get_component<FpsWeapon>()) return fw;
    return nullptr;
}

// Expects an index inside the list; both callers check it first.
void FpsPlayer::draw(std::size_t index) {
    for (std::size_t i = 0; i < weapons.size(); ++i)
        if (GameObject* o = weapons[i].get(); o && i != index) o->set_active(false);
    if (GameObject* o = weapons[index].get()) o->set_active(true);
}

void FpsPlayer::NextWeapon() {
    if (weapons.empty()) return;
    // With no active weapon this stays 0, so the search starts at slot 1.
    std::size_t at = 0;
    for (std::size_t i = 0; i < weapons.size(); ++i)
        if (weapons[i] != nullptr && weapons[i]->active_self()) at = i;
    // Wraps round and tries the current slot last: from slot 2 of 4 the order is 3, 0, 1, 2. If
    // only the current weapon is owned, nothing is redrawn.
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
    // Negative values become slot 0 and fractions are cut off, so 2.9 selects slot 2.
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
    // Throws through its own field, so the drawn weapon stays in hand.
    if (dead() || grenade == nullptr) return;
    grenade->fire(aim_origin(), aim_direction());
}

void FpsPlayer::Jump() { jump_queued_ = true; }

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
    t.operation("UseHealthKit", &P::UseHealthKit);
    t.operation("HealthPanelResume", &P::HealthPanelResume);
    t.operation("WatchVideoHealth", &P::WatchVideoHealth);
    t.operation("WatchVideoAmmo", &P::WatchVideoAmmo);
    t.operation("NextWeapon", &P::NextWeapon);
    t.operation("SelectWeapon", &P::SelectWeapon);
    t.operation("Fire", &P::Fire);
    t.operation("ThrowGrenade", &P::ThrowGrenade);
    t.operation("Jump", &P::Jump);
}
