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
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/template_ref.h"

namespace fps {

class FpsWeapon : public engine::Component {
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

    void on_enabled() override;
    void on_start() override;
    void on_frame() override;

    // False when not ready yet, out of ammunition, or the grenade has no template.
    bool fire(engine::vec3 origin, engine::vec3 direction);
    bool ready() const;

private:
    void shoot_ray(engine::vec3 origin, engine::vec3 direction);
    void throw_grenade(engine::vec3 origin, engine::vec3 direction);

    bool started_ = false;
    double next_fire_ = 0.0; // game time
};

} // namespace fps
