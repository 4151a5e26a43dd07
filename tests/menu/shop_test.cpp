/*
 * Checks the shop in two layers: the plain lookup from a panel and a price to a purchase, and the
 * DeductionMoney component, which changes the balance and stock kept in the preferences. The
 * component learns from the scene which panel is open, so the fixture changes the panels, runs a
 * frame and then calls DeductCoin. Results are read back from the preference keys, and the last
 * test covers the rewarded videos and the marker keys they write.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/deduction_money.h"
#include "menu/shop_prices.h"
#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "state/saved_keys.h"

namespace {

using menu::Purchase;
using menu::ShopPanel;

TEST(ShopPrices, WhatEachPriceBuysInEachPanel) {
    using K = Purchase::Kind;
    // The supply panels share three prices: 5000, 7000 and 10000 give 2, 3 and 4 items, or 200,
    // 300 and 400 bullets. Weapon rows have amount 1 and a key, and both 1000 and 6000 lead to
    // Pistol. The price 5000 means something else on each panel, which is why the panel is part of
    // the lookup.
    const struct {
        ShopPanel panel;
        int price;
        K kind;
        int amount;
        std::string_view weapon;
    } buys[] = {
        {ShopPanel::grenades, 5000, K::grenades, 2, {}},  {ShopPanel::grenades, 7000, K::grenades, 3, {}},
        {ShopPanel::grenades, 10000, K::grenades, 4, {}}, {ShopPanel::bullets, 5000, K::bullets, 200, {}},
        {ShopPanel::bullets, 7000, K::bullets, 300, {}},  {ShopPanel::bullets, 10000, K::bullets, 400, {}},
        {ShopPanel::health, 5000, K::health_kits, 2, {}}, {ShopPanel::health, 7000, K::health_kits, 3, {}},
        {ShopPanel::health, 10000, K::health_kits, 4, {}}, {ShopPanel::weapons, 1000, K::weapon, 1, key::Pistol},
        {ShopPanel::weapons, 4000, K::weapon, 1, key::M146}, {ShopPanel::weapons, 5000, K::weapon, 1, key::Mp5},
        {ShopPanel::weapons, 6000, K::weapon, 1, key::Pistol}, {ShopPanel::weapons, 7000, K::weapon, 1, key::ShotGun},
        {ShopPanel::weapons, 8000, K::weapon, 1, key::Sniper},
    };
    for (const auto& b : buys) {
        const auto p = menu::purchase_for(b.panel, b.price);
        // Has to stop the test on an empty result, because the lines below dereference p.
        ASSERT_TRUE(p) << b.price;
        EXPECT_EQ(p->kind, b.kind) << b.price;
        EXPECT_EQ(p->amount, b.amount) << b.price;
        EXPECT_EQ(p->weapon_key, b.weapon) << b.price;
    }
    // Prices off the list, and supply prices on the weapon panel or the reverse.
    const std::pair<ShopPanel, int> nothing[] = {
        {ShopPanel::grenades, 1000}, {ShopPanel::grenades, 8000}, {ShopPanel::health, 4999},
        {ShopPanel::bullets, 10001}, {ShopPanel::weapons, 10000}, {ShopPanel::weapons, 0},
        {ShopPanel::weapons, -1000}, {ShopPanel::none, 5000},     {ShopPanel::none, 1000},
    };
    // 4999 and 10001 lie one off a listed price, so a match must be exact and not the nearest
    // step.
    for (const auto& [panel, price] : nothing) EXPECT_FALSE(menu::purchase_for(panel, price)) << price;
}

// The four watched panels; the grenade panel sits inside a shop panel.
struct Shop : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Not owned: it points at the component in the loaded scene and is valid from SetUp for as
    // long as that scene stays.
    DeductionMoney* shop = nullptr;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
            {"name": "ShopPanel", "children": [{"name": "Grenades", "active": false}]},
            {"name": "Health", "active": false}, {"name": "Guns", "active": false},
            {"name": "Bullets", "active": false},
            {"name": "Shop", "components": [{"type": "DeductionMoney", "GrenadesPanel": "ShopPanel/Grenades",
                "HealthPanel": "Health", "GunPanel": "Guns", "BulletsPanel": "Bullets"}]}
        ]})",
                                             "shop", &error))
            << error;
        shop = e.find("Shop")->get_component<DeductionMoney>();
        frame();
    }
    void frame() { e.run_frames(1, 0.02f); }
    // Closes all four before opening one, so nothing stays open from an earlier step; null leaves
    // them all closed. It sets the panels' own flags and leaves the parent ShopPanel alone. The
    // frame at the end lets the component see the change before the test buys something.
    void only_open(const char* path) {
        for (const char* p : {"ShopPanel/Grenades", "Health", "Guns", "Bullets"}) e.find_path(p)->set_active(false);
        if (path) e.find_path(path)->set_active(true);
        frame();
    }
    // A key that was not written reads as 0 here, the same as a stored 0.
    int pref(std::string_view k) { return e.prefs().get_int(k); }
};

TEST_F(Shop, StartUpBringsUpAdsAndTheBanner) {
    EXPECT_EQ(DeductionMoney::instance.get(), shop);
    EXPECT_TRUE(engine::ad_service(e).initialized());
    EXPECT_TRUE(e.log().contains("Ads: banner requested (top, standard)"));
}

TEST_F(Shop, PaysOnlyWhatTheBalanceCovers) {
    only_open("ShopPanel/Grenades");
    // One coin short of 5000: the purchase is refused whole, with balance and stock both
    // unchanged. A balance of exactly 5000 is enough and ends at 0.
    e.prefs().set_int(key::score, 4999);
    shop->DeductCoin(5000);
    EXPECT_EQ(pref(key::score), 4999);
    EXPECT_EQ(pref(key::grenade), 0);
    e.prefs().set_int(key::score, 5000);
    shop->DeductCoin(5000);
    EXPECT_EQ(pref(key::score), 0);
    EXPECT_EQ(pref(key::grenade), 2);
    EXPECT_EQ(shop->Grenade, 2);

    only_open("Guns");
    e.prefs().set_int(key::score, 6000);
    shop->DeductCoin(6000);
    EXPECT_EQ(pref(key::Pistol), 1);
    EXPECT_EQ(pref(key::score), 0);
    // An owned weapon is charged again; its key stays 1.
    e.prefs().set_int(key::score, 1500);
    // 1000 leads to the same Pistol key as the 6000 above, so the balance falls from 1500 to 500
    // and nothing else changes.
    shop->DeductCoin(1000);
    EXPECT_EQ(pref(key::score), 500);
    EXPECT_EQ(pref(key::Pistol), 1);

    only_open("Bullets");
    // A starting stock shows that bullets are added and not overwritten: 50 + 300 = 350.
    e.prefs().set_int(key::GiveBullets, 50);
    e.prefs().set_int(key::score, 7000);
    shop->DeductCoin(7000);
    EXPECT_EQ(pref(key::GiveBullets), 350);
    EXPECT_EQ(pref(key::GiveBullets1), 1);
}

TEST_F(Shop, PanelsAreJudgedInTheHierarchyAndInOrder) {
    // The grenade panel's own flag is on but the shop around it is closed.
    e.find_path("ShopPanel")->set_active(false);
    only_open("ShopPanel/Grenades");
    EXPECT_FALSE(shop->isGrenade);
    // More than enough money, so a refusal can come from the closed panel alone.
    e.prefs().set_int(key::score, 20000);
    shop->DeductCoin(5000);
    EXPECT_EQ(pref(key::score), 20000);

    // Two open: the grenade panel comes before health.
    e.find_path("ShopPanel")->set_active(true);
    // Set directly, since only_open() would close the grenade panel again.
    e.find_path("Health")->set_active(true);
    frame();
    EXPECT_TRUE(shop->isGrenade);
    EXPECT_FALSE(shop->isHealth);

    // Closing every panel clears the flags: the last panel seen buys nothing.
    only_open(nullptr);
    // A grenade flag left over from the step above would show here as a balance of 15000 and a
    // stock of 2.
    shop->DeductCoin(5000);
    EXPECT_EQ(pref(key::score), 20000);
    EXPECT_EQ(pref(key::grenade), 0);
}

TEST_F(Shop, NegativeBalanceIsClampedEachFrame) {
    e.prefs().set_int(key::score, -40);
    frame();
    EXPECT_EQ(pref(key::score), 0);
}

TEST_F(Shop, RewardedVideosGrantNothingAndWriteTheirMarkers) {
    engine::AdService& ads = engine::ad_service(e);
    // Short enough for the video to end within the 20 frames, or 0.4 s, that run after it starts.
    ads.video_seconds = 0.1f;
    e.run_frames(200, 0.02f); // let the first video load
    shop->WatchAddforCoin();
    EXPECT_TRUE(ads.video_showing());
    e.run_frames(20, 0.02f);
    EXPECT_TRUE(e.log().contains("Ads: rewarded video completed"));
    // No frame runs between these calls and the checks, so the markers are written by the calls
    // themselves and do not wait for a video to end.
    shop->WatchAddforHealth();
    shop->WatchAddforGrendae();
    shop->WatchAddforBullets();
    EXPECT_EQ(pref(key::WatchaddCoin), 1);
    EXPECT_EQ(pref(key::WatchaddHealth), 1);
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(e.prefs().get_int(key::WatchaddGrenade, -1), 0);
    EXPECT_EQ(pref(key::Watchaddbullets), 1);
    for (std::string_view k : {key::score, key::GiveHealth, key::grenade, key::GiveBullets})
        EXPECT_EQ(pref(k), 0) << k;
}

} // namespace
