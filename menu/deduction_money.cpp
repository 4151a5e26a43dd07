/*
 * Turns a bare price into a purchase and keeps the saved balance and supply counts. Each frame
 * records which shop panel is open; a later DeductCoin uses that record to look the price up,
 * checks the balance, grants the goods and saves what is left. The grant methods also work alone,
 * for callers that charge nothing. All totals live in the preference store, so the fields here are
 * only working copies.
 */
#include "menu/deduction_money.h"

#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/core/saturating.h"
#include "platform/prefs/preference_store.h"
#include "state/saved_keys.h"

engine::Ref<DeductionMoney> DeductionMoney::instance;

void DeductionMoney::on_start() {
    engine::AdService& ads = engine::ad_service(engine());
    ads.initialize();
    ads.show_banner_top();
    if (ads.has_consent()) ads.initialize();
    instance = this;
}

void DeductionMoney::on_frame() {
    // First open panel wins, judged on the whole hierarchy (a sub-panel
    // inside a closed shop is closed).
    const bool grenades = GrenadesPanel->active_in_hierarchy();
    const bool health = !grenades && HealthPanel->active_in_hierarchy();
    const bool guns = !grenades && !health && GunPanel->active_in_hierarchy();
    const bool bullets = !grenades && !health && !guns && BulletsPanel->active_in_hierarchy();
    // At most one of the four flags is true after this, so open_panel can test them in a different
    // order and still name the same panel.
    isGrenade = grenades;
    isHealth = health;
    isGunPanel = guns;
    isBulletPanel = bullets;
    // Lifts a negative balance to 0, so the purchase check starts from zero or more.
    if (prefs().get_int(key::score) <= 0) prefs().set_int(key::score, 0);
}

menu::ShopPanel DeductionMoney::open_panel() const {
    using P = menu::ShopPanel;
    if (isGrenade) return P::grenades;
    if (isBulletPanel) return P::bullets;
    if (isHealth) return P::health;
    if (isGunPanel) return P::weapons;
    return P::none;
}

// A price the open panel does not sell gives an empty purchase, and a balance below the price
// fails the second test; either way nothing is granted. With a score of 500 and a valid price of
// 200, `coin` drops to 300 and is saved at the end. A score of exactly 200 also buys and leaves 0.
void DeductionMoney::DeductCoin(int value) {
    coin = prefs().get_int(key::score);
    const auto purchase = menu::purchase_for(open_panel(), value);
    if (purchase && prefs().get_int(key::score) >= value) {
        coin = engine::saturating_sub(coin, value);
        using K = menu::Purchase::Kind;
        switch (purchase->kind) {
        case K::grenades: GiveGrenade(purchase->amount); break;
        case K::bullets: GiveBullets(purchase->amount); break;
        case K::health_kits: TransferHealth(purchase->amount); break;
        // Ownership is a flag, not a count, so `amount` plays no part and a repeated purchase
        // leaves the same 1.
        case K::weapon: prefs().set_int(purchase->weapon_key, 1); break;
        }
    }
    // Runs on every path; without a purchase it stores the balance just read. The grants above
    // write other keys, so `coin` is still current here.
    prefs().set_int(key::score, coin);
}

// Saturating, so a total near the int limit stops there instead of wrapping to a negative count.
void DeductionMoney::add_to(std::string_view k, int amount) { prefs().set_int(k, engine::saturating_add(prefs().get_int(k), amount)); }

void DeductionMoney::GiveCoin(int amount) { add_to(key::score, amount); }

void DeductionMoney::TransferHealth(int value) { add_to(key::GiveHealth, value); }

// Does not use add_to because the new total is also kept in `Grenade`.
void DeductionMoney::GiveGrenade(int value2) {
    Grenade = engine::saturating_add(prefs().get_int(key::grenade), value2);
    prefs().set_int(key::grenade, Grenade);
}

void DeductionMoney::GiveBullets(int value) {
    prefs().set_int(key::GiveBullets1, 1);
    add_to(key::GiveBullets, value);
}

// The completion result is passed to VideoComplete, which ignores it, so a finished and an
// abandoned video have the same effect here.
void DeductionMoney::RewardedVide() {
    engine::ad_service(engine()).show_rewarded_video(*this, [this](bool completed) { VideoComplete(completed); });
}

void DeductionMoney::WatchAddforCoin() {
    RewardedVide();
    prefs().set_int(key::WatchaddCoin, 1);
}

void DeductionMoney::WatchAddforHealth() {
    RewardedVide();
    prefs().set_int(key::WatchaddHealth, 1);
}

void DeductionMoney::WatchAddforGrendae() {
    RewardedVide();
    prefs().set_int(key::WatchaddGrenade, 0);
}

void DeductionMoney::WatchAddforBullets() {
    RewardedVide();
    prefs().set_int(key::Watchaddbullets, 1);
}

void DeductionMoney::VideoComplete(bool) {}

ENGINE_COMPONENT(DeductionMoney, "DeductionMoney") {
    t.field("Grenade", &DeductionMoney::Grenade);
    t.field("isGrenade", &DeductionMoney::isGrenade);
    t.field("isHealth", &DeductionMoney::isHealth);
    t.field("isGunPanel", &DeductionMoney::isGunPanel);
    t.field("isBulletPanel", &DeductionMoney::isBulletPanel);
    t.field("GrenadesPanel", &DeductionMoney::GrenadesPanel);
    t.field("HealthPanel", &DeductionMoney::HealthPanel);
    t.field("GunPanel", &DeductionMoney::GunPanel);
    t.field("BulletsPanel", &DeductionMoney::BulletsPanel);
    t.field("coin", &DeductionMoney::coin);
    t.operation("DeductCoin", &DeductionMoney::DeductCoin);
    t.operation("GiveCoin", &DeductionMoney::GiveCoin);
    t.operation("TransferHealth", &DeductionMoney::TransferHealth);
    t.operation("GiveGrenade", &DeductionMoney::GiveGrenade);
    t.operation("GiveBullets", &DeductionMoney::GiveBullets);
    t.operation("WatchAddforCoin", &DeductionMoney::WatchAddforCoin);
    t.operation("WatchAddforHealth", &DeductionMoney::WatchAddforHealth);
    t.operation("WatchAddforGrendae", &DeductionMoney::WatchAddforGrendae);
    t.operation("WatchAddforBullets", &DeductionMoney::WatchAddforBullets);
    t.operation("RewardedVide", &DeductionMoney::RewardedVide);
}
