/*
 * Runs one weapon: the pace of its shots, its magazine, its rays or thrown grenade, and the bullet
 * grants passed through saved keys. A call to fire() passes the checks, spends a round, and then
 * goes to shoot_ray for each pellet or to throw_grenade. Delays are kept as game-time stamps
 * compared with the clock, and on_frame ends a reload or a muzzle flash when its stamp is reached.
 * Putting the weapon away cancels both.
 */
#include "packages/fps/fps_weapon.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "packages/fps/damage.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_impacts.h"
#include "packages/fps/fps_keys.h"
#include "packages/fps/hit_feedback.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/preference_store.h"

namespace fps {

using namespace engine;

void FpsWeapon::on_enabled() {
    // Drawn again after its first start-up: it is the weapon in the hands.
    if (started_) framework(engine()).set_current_weapon(*this);
}

void FpsWeapon::on_start() {
    started_ = true;
    if (muzzleFlash) muzzleFlash->set_active(false);
    if (magazineSize > 0) loaded = std::min(magazineSize, ammo);
    framework(engine()).set_current_weapon(*this);
}

// Put away in the middle of a reload: the magazine stays as it was.
void FpsWeapon::on_disabled() {
    reload_done_ = 0.0;
    if (muzzleFlash) muzzleFlash->set_active(false);
}

void FpsWeapon::play(const AssetRef<AudioClip>& clip, vec3 at) {
    if (clip) play_clip_at_point(engine(), clip, at, 1.f);
}

void FpsWeapon::Reload() {
    // The last test covers a full magazine and an empty reserve alike: with size 30, ammo 12 and
    // loaded 12 there is nothing to add, so no delay or sound starts.
    if (magazineSize <= 0 || reloading() || loaded >= std::min(magazineSize, ammo)) return;
    reload_done_ = time().game_time() + reloadTime;
    play(reloadSound, game_object().position());
}

void FpsWeapon::on_picked_up() {
    // Must come before haveWeapon is set, or the test could not tell a new weapon from one already
    // owned.
    if (!haveWeapon) pickedUp = true;
    haveWeapon = true;
}

void FpsWeapon::on_frame() {
    auto& p = prefs();
    // The request flag is cleared as it is served, so one weapon answers each grant. With ammo 30
    // and a grant of 60 the stock becomes 90, which a firearm takes over on a later frame.
    if (p.get_int(keys::GiveBullets1) != 0) {
        p.set_int(keys::GiveBullets, engine::saturating_add(ammo, p.get_int(keys::GiveBullets)));
        p.set_int(keys::GiveBullets1, 0);
        p.set_int(keys::NewBullets, 1);
    } else if (!isGrenade && p.get_int(keys::NewBullets) == 1) {
        ammo = p.get_int(keys::GiveBullets);
    }
    if (muzzleFlash && muzzleFlash->active_self() && time().game_time() >= flash_off_) muzzleFlash->set_active(false);
    if (magazineSize <= 0) return;
    if (reloading() && time().game_time() + 1e-9 >= reload_done_) {
        reload_done_ = 0.0;
        loaded = std::min(magazineSize, ammo);
    }
    // ammo can drop from outside or through the stock above, so 12 loaded with ammo 5 becomes 5.
    // The inner max keeps the upper bound from going below 0, which std::clamp requires.
    loaded = std::clamp(loaded, 0, std::max(ammo, 0));
}

bool FpsWeapon::ready() const { return time().game_time() + 1e-9 >= next_fire_; }

// Nothing is spent and next_fire_ does not move until every check has passed. Total ammo is tested
// before the magazine, so the automatic reload starts only when there are rounds to load.
bool FpsWeapon::fire(vec3 origin, vec3 direction) {
    if (!ready() || reloading()) return false;
    if (ammo <= 0) {
        // Nothing to fire: the click, paced like shots so a held trigger does not buzz.
        if (!isGrenade && time().game_time() >= next_click_) {
            next_click_ = time().game_time() + std::max(fireInterval, 0.25f);
            play(emptySound, origin);
        }
        return false;
    }
    if (isGrenade && !grenadeTemplate) return false;
    if (magazineSize > 0 && loaded <= 0) {
        Reload();
        return false;
    }
    next_fire_ = time().game_time() + fireInterval;
    if (muzzleFlash && !isGrenade) {
        muzzleFlash->set_active(true);
        flash_off_ = time().game_time() + flashSeconds;
    }
    --ammo;
    if (magazineSize > 0) --loaded;
    if (shotSound) play_clip_at_point(engine(), shotSound, origin, 1.f);
    if (isGrenade) {
        throw_grenade(origin, direction);
        return true;
    }
    const vec3 aim = glm::normalize(direction);
    for (int i = 0; i < std::max(pellets, 1); ++i) {
        vec3 d = aim;
        if (spread > 0.f) {
            // A random tilt within the cone of `spread` degrees.
            const float off = std::tan(glm::radians(spread)) * random().value();
            vec3 side = random().on_unit_sphere();
            // Takes out the part along the aim, leaving a purely sideways vector. If almost
            // nothing is left it cannot be normalised, and the ray goes straight.
            side -= aim * glm::dot(side, aim);
            if (glm::length(side) > 1e-4f) d = glm::normalize(aim + glm::normalize(side) * off);
        }
        shoot_ray(origin, d);
    }
    return true;
}

void FpsWeapon::shoot_ray(vec3 origin, vec3 direction) {
    RaycastHit hit;
    if (!raycast(engine(), origin, direction, hit, range)) return;
    Damageable* d = find_damageable(*hit.object);
    if (FpsImpacts* fx = FpsImpacts::instance.get()) fx->show(surface_of(d != nullptr, hit.normal), hit.point, hit.normal);
    if (!d) return;
    FpsFramework& fw = framework(engine());
    // apply_damage has the target fill in this report, as FpsZombie does through report_hit.
    // Clearing it first keeps a target that reports nothing from showing the previous hit's
    // marker.
    fw.hit_report = {};
    d->apply_damage(Hit{.damage = damage, .point = hit.point, .from = origin, .explosion = false, .by_player = true});
    const HitReport r = fw.hit_report;
    if (!r.landed) return;
    if (HitFeedback* hud = HitFeedback::instance.get()) {
        hud->show_hit(r.head, r.kill);
        if (r.kill) hud->show_kill(weaponName, r.what, r.head);
    }
}

void FpsWeapon::throw_grenade(vec3 origin, vec3 direction) {
    const vec3 d = glm::normalize(direction);
    GameObject* g = engine().instantiate(grenadeTemplate, origin + d * 0.8f, quat_identity);
    if (g)
        if (auto* body = g->get_component<Rigidbody>()) body->velocity = d * throwSpeed + vec3{0.f, 3.f, 0.f};
    prefs().set_int(keys::grenade, engine::saturating_sub(prefs().get_int(keys::grenade), 1));
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsWeapon, "FpsWeapon") {
    using W = fps::FpsWeapon;
    t.field("weaponName", &W::weaponName);
    t.field("haveWeapon", &W::haveWeapon);
    t.field("ammo", &W::ammo);
    t.field("isGrenade", &W::isGrenade);
    t.field("damage", &W::damage);
    t.field("range", &W::range);
    t.field("fireInterval", &W::fireInterval);
    t.field("pellets", &W::pellets);
    t.field("spread", &W::spread);
    t.field("grenadeTemplate", &W::grenadeTemplate);
    t.field("throwSpeed", &W::throwSpeed);
    t.field("shotSound", &W::shotSound);
    t.field("magazineSize", &W::magazineSize);
    t.field("reloadTime", &W::reloadTime);
    t.field("loaded", &W::loaded);
    t.field("pickedUp", &W::pickedUp);
    t.field("reloadSound", &W::reloadSound);
    t.field("emptySound", &W::emptySound);
    t.field("muzzleFlash", &W::muzzleFlash);
    t.field("flashSeconds", &W::flashSeconds);
    t.operation("Reload", &W::Reload);
}
