/*
 * Builds a menu scene with an object behind each controller field, then calls the controller, shop
 * and chest handlers directly and checks panels, preferences, log and device. load() may run
 * several times in one test: the scene is rebuilt, while preferences, log and device clock carry
 * over, and that is how return visits are imitated. The carousel index is a static that outlives
 * even the engine, so the fixture resets it. Changes to stored values show after the next frame.
 */
#include <gtest/gtest.h>

#include <array>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "menu/daily_reward.h"
#include "menu/daily_reward1.h"
#include "menu/deduction_money.h"
#include "menu/main_menu_ui.h"
#include "platform/engine/engine.h"
#include "platform/core/bindings.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text.h"
#include "state/saved_keys.h"

namespace {

// Every object field of the menu controller, each a root object of its own
// name (the shop's sub-panels under the shop), plus the three count texts,
// the purchase component and both chests.
const std::vector<std::string> panel_fields = {
    "MainmenuPanel", "InventoryPanel", "SelectTeamPanel", "DaiyBonusPanel", "MissionsPanel",
    "CoinPanel1", "EliteMissionPanel", "RoyaleBattlePanel", "CombatFieldPanel",
    "Ak47InfoPanel", "MachineGunInfoPanel", "PistolInfoPanel", "M416InfoPanel", "ShotgunInfoPanel", "SniperInfoPanel",
    "PistolBuy", "MachineBuy", "M416Buy", "ShotgunBuy", "SniperBuy",
    "PistolEquiped", "MachineEquiped", "M416Equiped", "ShotgunEquiped", "SniperEquiped",
    "iInfoPanel", "Play", "settingPanel", "customizationPanel", "Music",
    "GreenHole1", "GreenHole2", "GreenHole3", "GreenHole4", "GreenHole5",
    "Character1", "Character2", "Character3", "Character4", "Character5",
    "MainMenuCharacter1", "MainMenuCharacter2", "MainMenuCharacter3", "MainMenuCharacter4", "MainMenuCharacter5",
    "Watch3DoBjectsCamera", "ADSNotAvailable", "InternetNotConnected", "ThousandCoinsGets", "OneHealthGets",
    "OneGrenadeGets", "Backbt", "coin11", "smoke", "NoadsPanel", "ExitPanel"};
// Kept apart from the list above because these are children of ShopPanel: the objects go into its
// child list and the references need the ShopPanel/ prefix.
const std::vector<std::string> shop_sub_panels = {"CoinPanel", "HealthPanel", "GrenadePanel", "BulletsPanel"};

// Collects three pieces of JSON, the root objects, the controller's field references and the
// shop's children, and joins them in one template at the end.
std::string menu_scene() {
    std::string objects, fields;
    for (const auto& f : panel_fields) {
        objects += fmt::format(R"({{"name": "{}"}},)", f);
        // Field and object share a name, giving pairs such as "Play": "Play", so a test can look a
        // panel up by the name of the controller's field.
        fields += fmt::format(R"("{0}": "{0}",)", f);
    }
    // Added by hand because this object has children and starts inactive, so it is written out in
    // the template.
    fields += R"("ShopPanel": "ShopPanel",)";
    std::string subs;
    for (const auto& f : shop_sub_panels) {
        subs += fmt::format(R"({{"name": "{}"}},)", f);
        fields += fmt::format(R"("{0}": "ShopPanel/{0}",)", f);
    }
    // Only this list ends where it is inserted. The other two keep their last comma, since more
    // entries follow them in the template.
    subs.pop_back();
    for (const char* t : {"TotalCoins", "TotalHealth", "TotalGrenades"}) {
        objects += fmt::format(R"({{"name": "{}", "components": [{{"type": "Text"}}]}},)", t);
        fields += fmt::format(R"("{0}": "{0}",)", t);
    }
    // The fields text must end in a comma, as the store page entry comes right after it. Each
    // chest has its Button on the same object and its label on a child, and the second shop
    // component refers to some of the same panels as the controller.
    return fmt::format(R"({{"objects": [{}
        {{"name": "ShopPanel", "active": false, "children": [{}]}},
        {{"name": "Menu", "components": [{{"type": "MainMenuUI", {} "storePageUrl": "https://store.example/game"}},
            {{"type": "DeductionMoney", "GrenadesPanel": "ShopPanel/GrenadePanel", "HealthPanel": "ShopPanel/HealthPanel",
              "GunPanel": "InventoryPanel", "BulletsPanel": "ShopPanel/BulletsPanel"}}]}},
        {{"name": "Chest", "components": [{{"type": "Button"}}, {{"type": "DailyReward", "ChestTimer": "Chest/Label"}}],
          "children": [{{"name": "Label", "components": [{{"type": "Text"}}]}}]}},
        {{"name": "Chest1", "components": [{{"type": "Button"}}, {{"type": "DailyReward1", "ChestTimer": "Chest1/Label"}}],
          "children": [{{"name": "Label", "components": [{{"type": "Text"}}]}}]}}
    ]}})",
                       objects, subs, fields);
}

struct MainMenu : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Points into the current scene, so every load() replaces it; copies taken before a reload are
    // stale.
    MainMenuUI* ui = nullptr;
    const std::int64_t t0 = engine::ticks_from_civil(2026, 12, 23, 10);

    // Resets the static index that an earlier test in the same process may have moved, and fixes
    // the clock before the chests can read it.
    MainMenu() {
        e.device().set_clock(t0);
        MainMenuUI::numbers1 = 1;
    }
    // Ends with one frame, so the components have started and drawn their labels by the time it
    // returns. Preferences meant for start-up have to be set before the call.
    void load() {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(menu_scene(), "menu", &error)) << error;
        ui = e.find("Menu")->get_component<MainMenuUI>();
        frame();
    }
    void frame() { e.run_frames(1, 0.02f); }
    // Takes parents into account: a shop sub-panel counts as hidden while the shop is closed,
    // whatever its own flag says.
    bool active(const std::string& path) { return e.find_path(path)->active_in_hierarchy(); }
    std::string text(const char* path) { return e.find_path(path)->get_component<engine::Text>()->text; }
    // Which of the named objects are active, as a string of 0 and 1.
    std::string pattern(std::initializer_list<const char*> paths) {
        std::string s;
        for (const char* p : paths) s += active(p) ? '1' : '0';
        return s;
    }
};

TEST_F(MainMenu, StartUpCountsVisitsAndResetsTheFrame) {
    // Six earlier visits make this the seventh, which is counted but does not yet trigger the
    // rating step; the eighth does.
    e.prefs().set_int(key::rateUs, 6);
    // A stopped clock and a locked cursor stand for what a match could leave behind. The menu has
    // to undo both, or it would be frozen and could not be clicked.
    e.time().set_time_scale(0.f);
    e.input().set_cursor_locked(true);
    load();
    EXPECT_EQ(MainMenuUI::instance.get(), ui);
    EXPECT_EQ(e.prefs().get_int(key::rateUs), 7);
    EXPECT_TRUE(e.log().contains("rateUs 7"));
    // Must be checked before the second load, because the log keeps its earlier lines.
    EXPECT_FALSE(e.log().contains("in rateus"));
    EXPECT_FLOAT_EQ(e.time().time_scale(), 1.f);
    EXPECT_FALSE(e.input().cursor_locked());
    load();
    EXPECT_EQ(e.prefs().get_int(key::rateUs), 8);
    EXPECT_TRUE(e.log().contains("in rateus"));
}

TEST_F(MainMenu, CountsAndWeaponMarkersFollowTheStore) {
    e.prefs().set_int(key::score, 1234);
    // Shown as stored: the label does not hide a negative count, and the health count, never
    // written, reads as 0.
    e.prefs().set_int(key::grenade, -2);
    e.prefs().set_int(key::M146, 1);
    // Ownership is tested as equal to 1, not as non-zero, so this value leaves the buy marker on.
    e.prefs().set_int(key::Sniper, 2); // not 1: not owned
    load();
    EXPECT_EQ(text("TotalCoins"), "1234");
    EXPECT_EQ(text("TotalGrenades"), "-2");
    EXPECT_EQ(text("TotalHealth"), "0");
    // Note the key's spelling: M146 drives the M416 markers. Owned means buy off and equipped on;
    // the pistol and the sniper both still offer buying.
    EXPECT_EQ(pattern({"M416Buy", "M416Equiped", "PistolBuy", "SniperBuy"}), "0111");
    e.prefs().set_int(key::Mp5, 1);
    e.prefs().set_int(key::score, 99);
    // The store is read again each frame, so a purchase made elsewhere needs no call to the
    // controller. The Mp5 key drives the markers named Machine.
    frame();
    EXPECT_EQ(pattern({"MachineBuy", "MachineEquiped"}), "01");
    EXPECT_EQ(text("TotalCoins"), "99");
}

// Two requests wait at once. Both are handled in a fixed order and the later one, the combat
// field, ends up on top, with the elite panel closed again.
TEST_F(MainMenu, ModeRequestsOpenTheirPanelOnceInOrder) {
    e.prefs().set_int(key::EliteMissionPanel, 1);
    e.prefs().set_int(key::CombatFieldPanel, 1);
    load();
    EXPECT_EQ(pattern({"MissionsPanel", "EliteMissionPanel", "RoyaleBattlePanel", "CombatFieldPanel", "MainmenuPanel",
                       "Play"}),
              "100100");
    // The default of -1 tells a stored 0 from a missing key: requests are reset to 0, not deleted.
    EXPECT_EQ(e.prefs().get_int(key::EliteMissionPanel, -1), 0);
    EXPECT_EQ(e.prefs().get_int(key::CombatFieldPanel, -1), 0);
    // With both requests used up, the next visit opens the ordinary main menu.
    load();
    EXPECT_TRUE(active("MainmenuPanel"));
}

// Settings and reward popups hide the camera's view too, so closing one must not switch the camera
// on while the shop is still open beneath it.
TEST_F(MainMenu, CameraComesBackOnlyWhenTheShopIsClosed) {
    load();
    ui->ShopPan();
    ui->SettingOn();
    ui->SetingBack();
    EXPECT_FALSE(active("Watch3DoBjectsCamera"));
    // Shows the coin reward together with its back button and leaves the message about missing ads
    // off.
    ui->Thousndcoin();
    EXPECT_EQ(pattern({"ThousandCoinsGets", "ADSNotAvailable", "Backbt"}), "101");
    ui->backOffromPanel();
    EXPECT_FALSE(active("Watch3DoBjectsCamera"));
    EXPECT_EQ(pattern({"ThousandCoinsGets", "Backbt"}), "00");
    // With the shop closed, the same settings round trip does bring the camera back.
    ui->ShopBacktoMainMenuPan();
    ui->SettingOn();
    ui->SetingBack();
    EXPECT_TRUE(active("Watch3DoBjectsCamera"));
}

TEST_F(MainMenu, ShopSubPanelsAndInfoPanelsShowExactlyOne) {
    load();
    // The shop starts inactive and active() looks at parents, so the single 1 also proves that
    // this call opened the shop itself.
    ui->GrenadePan();
    EXPECT_EQ(pattern({"ShopPanel/CoinPanel", "ShopPanel/HealthPanel", "ShopPanel/GrenadePanel", "ShopPanel/BulletsPanel"}),
              "0010");
    ui->M416Pan();
    EXPECT_EQ(pattern({"Ak47InfoPanel", "MachineGunInfoPanel", "PistolInfoPanel", "M416InfoPanel", "ShotgunInfoPanel",
                       "SniperInfoPanel"}),
              "000100");
}

TEST_F(MainMenu, FreeGrantsAndAddresses) {
    load();
    ui->OnClickBuyButton();
    EXPECT_EQ(e.prefs().get_int(key::score), 1000);
    // The controller keeps a copy of the total in a field, which has to follow the stored value.
    EXPECT_EQ(ui->coinsss, 1000);
    ui->OnClickBuyBullets();
    EXPECT_EQ(e.prefs().get_int(key::GiveBullets), 1);
    EXPECT_FALSE(e.prefs().has_key(key::GiveBullets1)); // only the shop's bullet grant marks a merge
    // Neither call may open an address. The exact comparison of the list below confirms it again,
    // since it would fail on any extra entry.
    ui->btn_More_Fun();
    ui->btn_Play();
    EXPECT_TRUE(e.device().opened_urls().empty());
    ui->btn_rate_Now();
    EXPECT_EQ(e.device().opened_urls(), std::vector<std::string>{"https://store.example/game"});
    ui->NoAds();
    EXPECT_EQ(e.prefs().get_int(key::No_ADS), 1);
    // Only records a request to quit, so the engine is still there to be examined.
    ui->ExitYes();
    EXPECT_TRUE(e.device().quit_requested());
    EXPECT_TRUE(e.log().contains("Exit"));
}

// Adding to a full int is undefined behaviour in C++, so each counter has to stop at 2147483647
// instead of wrapping to a negative number.
TEST_F(MainMenu, VisitsAndGrantsStopAtTheIntLimits) {
    constexpr int max = std::numeric_limits<int>::max();
    e.prefs().set_int(key::rateUs, max);
    load();
    EXPECT_EQ(e.prefs().get_int(key::rateUs), max);
    EXPECT_TRUE(e.log().contains("rateUs 2147483647"));
    load();
    EXPECT_EQ(e.prefs().get_int(key::rateUs), max) << "the visit count stays at the top";

    // Each way a count is added to, from the top of the range and from just below it.
    DeductionMoney& shop = *DeductionMoney::instance;
    // Fetches the operation by its registered name, the way a scene binding reaches it. Its
    // argument is a float, so it can hold values no int can, and the range has to be handled
    // before conversion.
    const auto* give_coin = engine::Registry::global().find("DeductionMoney")->operation("GiveCoin");
    // Pairs a way of granting with the key it changes. The closures capture by reference and use
    // the current ui and shop, so they must not be kept across another load().
    struct Grant {
        const char* what;
        std::string_view key;
        std::function<void()> grant;
    };
    const Grant grants[] = {
        {"free coins", key::score, [&] { ui->OnClickBuyButton(); }},
        {"free health kit", key::GiveHealth, [&] { ui->OnClickBuyHealth(); }},
        {"free grenade", key::grenade, [&] { ui->OnClickBuyGrenade(); }},
        {"free bullets", key::GiveBullets, [&] { ui->OnClickBuyBullets(); }},
        {"chest coins", key::score, [&] { shop.GiveCoin(100); }},
        {"coins bound with a huge number", key::score, [&] { give_coin->invoke_args(shop, std::array{engine::OperationArg{.number = 3.4e38f}}); }},
        {"chest health kit", key::GiveHealth, [&] { shop.TransferHealth(1); }},
        {"chest grenade", key::grenade, [&] { shop.GiveGrenade(1); }},
        {"bought bullets", key::GiveBullets, [&] { shop.GiveBullets(300); }},
    };
    // From max there is no room at all. From max - 1 a grant of 1 fits exactly, while a grant of
    // 100 must be cut to 1.
    for (const Grant& g : grants)
        for (const int start : {max, max - 1}) {
            // Written anew each time, because several grants share a key and the previous one left
            // it at the top.
            e.prefs().set_int(g.key, start);
            g.grant();
            EXPECT_EQ(e.prefs().get_int(g.key), max) << g.what << " from " << start;
        }
    // The copies held in the components must stop at the same limit as the stored values.
    EXPECT_EQ(ui->Health, max);
    EXPECT_EQ(shop.Grenade, max);
    // A number that is not one adds nothing.
    e.prefs().set_int(key::score, 5);
    // Converting NaN to an int is undefined in C++, so it has to be recognised before the
    // conversion.
    give_coin->invoke_args(shop, std::array{engine::OperationArg{.number = std::numeric_limits<float>::quiet_NaN()}});
    EXPECT_EQ(e.prefs().get_int(key::score), 5);
}

TEST_F(MainMenu, CarouselClampsAndKeepsItsIndexAcrossLoads) {
    load();
    // Starting from 1, four steps reach 5 and the fifth is held there.
    for (int i = 0; i < 5; ++i) ui->ForwareCharacterCheck(1);
    EXPECT_EQ(MainMenuUI::numbers1, 5);
    EXPECT_EQ(pattern({"Character4", "Character5", "GreenHole5", "Character1"}), "0110");
    // Shows the chosen figure in the main menu, hides the first one and returns to the main panel.
    ui->CharacterSelect();
    EXPECT_EQ(pattern({"MainMenuCharacter5", "MainMenuCharacter1", "MainmenuPanel"}), "101");
    // The scene comes back with its own layout, the index stays at 5.
    load();
    EXPECT_TRUE(active("Character1"));
    // Steps from the remembered 5 to 4 and also hides Character1, which the reloaded layout had
    // switched on although the index did not point to it.
    ui->BackwardCharacterCheck(1);
    EXPECT_EQ(MainMenuUI::numbers1, 4);
    EXPECT_EQ(pattern({"Character1", "Character4", "GreenHole4", "Character5"}), "0110");
    // From 4, three steps reach 1 and the other three change nothing.
    for (int i = 0; i < 6; ++i) ui->BackwardCharacterCheck(1);
    EXPECT_EQ(MainMenuUI::numbers1, 1);
}

TEST_F(MainMenu, DailyChestGrantsWaitsAndSharesItsKey) {
    // A start value other than zero shows that the chest adds to the stock, 2 + 1 = 3, and does
    // not overwrite it.
    e.prefs().set_int(key::GiveHealth, 2);
    load();
    auto* chest = e.find("Chest")->get_component<DailyReward>();
    // No press has been saved yet, so the chest is ready on a first visit.
    EXPECT_EQ(text("Chest/Label"), "Ready!");
    // Opens the bonus panel first, so that the check further down can see the click close it and
    // return to the main menu.
    ui->DailyBonusPan();
    chest->ChestClick();
    EXPECT_EQ(e.prefs().get_int(key::score), 100);
    EXPECT_EQ(e.prefs().get_int(key::GiveHealth), 3);
    EXPECT_EQ(e.prefs().get_int(key::grenade), 1);
    EXPECT_EQ(e.prefs().get_string(key::LastChestOpen), std::to_string(t0));
    EXPECT_EQ(pattern({"MainmenuPanel", "DaiyBonusPanel"}), "10");
    frame();
    EXPECT_FALSE(chest->ChestButton->interactable);
    // The whole wait of 5 s is still ahead: running a frame does not move the device clock.
    EXPECT_EQ(text("Chest/Label"), "0h 00m 05s");
    // Exactly the wait is not over yet; one millisecond more is.
    e.device().advance_clock(5 * engine::ticks_per_second);
    frame();
    EXPECT_FALSE(chest->ChestButton->interactable);
    // As with the countdown buttons, the wait ends only once the remaining time is below zero.
    e.device().advance_clock(engine::ticks_per_second / 1000);
    frame();
    EXPECT_TRUE(chest->ChestButton->interactable);
    EXPECT_EQ(text("Chest/Label"), "Ready!");
}

TEST_F(MainMenu, ChestWithoutCountdownOpensOncePerLoad) {
    load();
    auto* chest1 = e.find("Chest1")->get_component<DailyReward1>();
    // Also stores the press time under the key the other chest reads, which matters after the
    // reload below.
    chest1->ChestClick();
    EXPECT_FALSE(chest1->ChestButton->interactable);
    // Ten seconds of game time, then a whole day on the device. Neither unlocks this chest,
    // because it does not look at the wait on its own.
    e.run_frames(500, 0.02f);
    e.device().advance_clock(engine::ticks_per_day);
    frame();
    EXPECT_FALSE(chest1->ChestButton->interactable);
    // The next load: the countdown chest sees the shared press and waits; the
    // other takes the scene's state again, whatever the time.
    e.device().set_clock(t0 + engine::ticks_per_second);
    load();
    // One of the five seconds has passed since the shared stamp, so this chest still waits.
    EXPECT_FALSE(e.find("Chest")->get_component<DailyReward>()->ChestButton->interactable);
    chest1 = e.find("Chest1")->get_component<DailyReward1>();
    EXPECT_TRUE(chest1->ChestButton->interactable);
    // The static handle must move to the new scene's component, not keep pointing at the one the
    // reload removed.
    EXPECT_EQ(DailyReward1::instance.get(), chest1);
    e.prefs().set_int(key::No_ADS, 1);
    // Asks about the shared wait directly; the button's state is a separate matter, as it is
    // already enabled here.
    EXPECT_FALSE(chest1->isChestReady());
    e.device().advance_clock(5 * engine::ticks_per_second);
    // Six seconds have passed, more than the five needed. The query is not a pure read: once the
    // chest is ready it also writes No_ADS back to 0, so calling it can change what the player has
    // stored.
    EXPECT_TRUE(chest1->isChestReady());
    EXPECT_EQ(e.prefs().get_int(key::No_ADS, -1), 0);
}

TEST_F(MainMenu, ChestStopsAtAMissingShopAfterSavingTheTime) {
    load();
    // Removes the shop component alone; the Menu object and the controller on it stay.
    e.destroy_now(*e.find("Menu")->get_component<DeductionMoney>());
    auto* chest = e.find("Chest")->get_component<DailyReward>();
    // The click fails at the missing shop. Running it through guarded() keeps the failure from
    // ending the test and leaves a log line naming the component.
    e.guarded(*chest, [&] { chest->ChestClick(); });
    // The order inside the click shows here: the time is saved and the button locked before any
    // reward is given. A failed grant therefore still costs the player the wait, and pays no
    // coins.
    EXPECT_TRUE(e.prefs().has_key(key::LastChestOpen));
    EXPECT_FALSE(chest->ChestButton->interactable);
    EXPECT_EQ(e.prefs().get_int(key::score), 0);
    EXPECT_TRUE(e.log().contains("DailyReward"));
}

} // namespace
