#pragma once
// FpsWeapon: one weapon of the first-person framework (a firearm, or the hand
// grenade with isGrenade set). It sits on a weapon object under the player's
// camera; the player draws one owned weapon at a time by activating its
// object.
//
// Contract:
//   - The current weapon (FpsFramework::current_weapon) is the one that most
//     recently started up or was drawn again (its object re-activated).
//   - `ammo` and `haveWeapon` are plain fields others may write.
//   - Every frame: if "GiveBullets1" is not 0, write "GiveBullets" = ammo +
//     "GiveBullets", "GiveBullets1" = 0, "NewBullets" = 1; otherwise, unless
//     this is the grenade, when "NewBullets" is 1, ammo = "GiveBullets". Once
//     a bullet grant has arrived, the stock keeps every firearm topped up.
//   - fire(): one shot (or `pellets` rays) from `origin` along `direction`
//     when the weapon is ready and has ammunition; the grenade throws its
//     template instead and writes "grenade" - 1 as it leaves the hand.
//   - Magazine (`magazineSize` above 0): `ammo` counts every round carried,
//     `loaded` the rounds in the magazine (at most `ammo`). A shot takes one
//     of each; an empty magazine fires nothing and starts a reload. Reload()
//     fills the magazine from `ammo` after `reloadTime` game seconds, unless
//     the weapon is put away first. With no magazine, shots come from `ammo`.
//   - Presentation: each shot shows `muzzleFlash` (an object under the
//     weapon, kept and re-shown rather than made) and plays an impact effect
//     where each ray lands (FpsImpacts); a ray that lands on something that
//     takes damage tells the HUD (HitFeedback: marker, head-shot marker, the
//     kill line). A reload plays `reloadSound`, a pull with nothing to fire
//     `emptySound` (at most once per press's worth of fire interval).
//   - A pick-up that puts it in the hands (HeldWeapon) makes it owned; one
//     that was not owned before is `pickedUp`: the player may drop it again.
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/template_ref.h"
#include "packages/fps/held_weapon.h"

namespace fps {

class FpsWeapon : public engine::Component, public engine::HeldWeapon {
public:
    // Fields, in scene order.
    std::string weaponName;
    bool haveWeapon = false;
    int ammo = 30;
    bool isGrenade = false;
    int damage = 25;           // hit points per ray
    float range = 100.f;       // metres
    float fireInterval = 0.2f; // game seconds between shots
    int pellets = 1;           // rays per shot (a shotgun fires several)
    float spread = 0.f;        // degrees off the aim, at most, per ray
    engine::TemplateRef grenadeTemplate; // the grenade thrown
    float throwSpeed = 12.f;   // m/s
    engine::AssetRef<engine::AudioClip> shotSound;
    int magazineSize = 0;      // rounds a magazine holds; 0: none
    float reloadTime = 1.5f;   // game seconds
    int loaded = 0;            // rounds in the magazine (set at start-up)
    bool pickedUp = false;     // owned through a pick-up in this level
    engine::AssetRef<engine::AudioClip> reloadSound; // as a reload starts
    engine::AssetRef<engine::AudioClip> emptySound;  // a pull on an empty weapon
    engine::Ref<engine::GameObject> muzzleFlash;     // shown for `flashSeconds` after each shot
    float flashSeconds = 0.05f; // game seconds

    void on_enabled() override;
    void on_disabled() override;
    void on_start() override;
    void on_frame() override;

    // False when not ready yet, out of ammunition, or the grenade has no template.
    bool fire(engine::vec3 origin, engine::vec3 direction);
    bool ready() const;
    bool reloading() const { return reload_done_ > 0.0; }
    void Reload();
    void on_picked_up() override;

private:
    void shoot_ray(engine::vec3 origin, engine::vec3 direction);
    void throw_grenade(engine::vec3 origin, engine::vec3 direction);

    bool started_ = false;
    double next_fire_ = 0.0;   // game time
    double reload_done_ = 0.0; // game time the reload ends; 0: none
    double flash_off_ = 0.0;   // game time the muzzle flash goes out
    double next_click_ = 0.0;  // game time an empty pull may click again
    void play(const engine::AssetRef<engine::AudioClip>& clip, engine::vec3 at);
};

} // namespace fps
