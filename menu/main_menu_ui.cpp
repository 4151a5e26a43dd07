/*
 * Drives the main menu by switching panel objects on and off. Button operations call the
 * navigation methods directly, while on_frame polls the preference store for owned weapons, panel
 * requests left by the match, and the counters to display. Grants only change saved values, and
 * the next frame brings the text up to date. Most panel methods also switch `smoke` and the 3D
 * camera object, so a new panel has to settle both on opening and on closing.
 */
#include "menu/main_menu_ui.h"

#include <array>

#include "packages/ads/ad_service.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/saturating.h"
#include "platform/prefs/preference_store.h"
#include "state/preferences.h"
#include "state/saved_keys.h"

// Points to the menu started last; the daily chests return to the main panel through it.
engine::Ref<MainMenuUI> MainMenuUI::instance;
// Carousel position, 1 to 5. Being static, it outlives the component and carries over when the
// menu is loaded again.
int MainMenuUI::numbers1 = 1;
bool MainMenuUI::firstLoad = false;

namespace {
void on(const engine::Ref<engine::GameObject>& o) { o->set_active(true); }
void off(const engine::Ref<engine::GameObject>& o) { o->set_active(false); }
} // namespace

// ---- start-up and frame ------------------------------------------------------------

void MainMenuUI::on_start() {
    engine::AdService& ads = engine::ad_service(engine());
    ads.initialize();
    ads.show_banner_top();
    if (ads.has_consent()) ads.initialize();
    on(smoke);
    instance = this;
    // PlaySound uses this source, so operations that click need on_start to have run. playOnAwake
    // is off because the source should sound only on a click.
    srcBtnClick = game_object().add_component<engine::AudioSource>();
    srcBtnClick->playOnAwake = false;
    on(Watch3DoBjectsCamera);
    // Cursor lock, paused audio and time scale are engine-wide and can be left over from the
    // previous scene, so the menu resets all three.
    input().set_cursor_locked(false);
    if (auto* audio = engine().system<engine::AudioSystem>()) audio->set_listener_paused(false);
    time().set_time_scale(1.f);
    // Counts menu starts across sessions. The saturating add holds the counter at the int limit
    // instead of letting it turn negative.
    const int rate_us = engine::saturating_add(Preferences::Instance(prefs()).RateUs(), 1);
    Preferences::Instance(prefs()).RateUs(rate_us);
    log().info("rateUs " + std::to_string(rate_us));
    // True on starts 8, 16, 24 and so on; it only writes a log line.
    if (rate_us % 8 == 0) log().info("in rateus");
}

void MainMenuUI::on_frame() {
    // Pairs each weapon's saved flag with its buy and equipped buttons. The entries point at the
    // component's fields, so the table copies no handles.
    const std::array<std::pair<std::string_view, std::pair<Obj*, Obj*>>, 5> weapons{{
        {key::Pistol, {&PistolBuy, &PistolEquiped}},
        {key::M146, {&M416Buy, &M416Equiped}},
        {key::Mp5, {&MachineBuy, &MachineEquiped}},
        {key::ShotGun, {&ShotgunBuy, &ShotgunEquiped}},
        {key::Sniper, {&SniperBuy, &SniperEquiped}},
    }};
    // Polled every frame so that a purchase shows at once. Only the owned state is applied: a
    // weapon without its flag keeps the button states the scene gave it.
    for (const auto& [k, buttons] : weapons)
        if (flag_set(prefs().get_int(k))) {
            off(*buttons.first);
            on(*buttons.second);
        }
    // One-shot requests from the match: reopen on the mode of the next level.
    if (flag_set(prefs().get_int(key::EliteMissionPanel))) {
        // The request is cleared after use, otherwise the panel would reopen every frame and the
        // player could not leave it. If several requests are set, the last one handled wins,
        // because each method hides the other two mode panels.
        EliteMissionPan();
        prefs().set_int(key::EliteMissionPanel, 0);
    }
    if (flag_set(prefs().get_int(key::RoyaleBattlePanel))) {
        RoyaleBattlePan();
        prefs().set_int(key::RoyaleBattlePanel, 0);
    }
    if (flag_set(prefs().get_int(key::CombatFieldPanel))) {
        CombatFieldPan();
        prefs().set_int(key::CombatFieldPanel, 0);
    }
    show_count(*TotalCoins, key::score, shown_coins_);
    show_count(*TotalGrenades, key::grenade, shown_grenades_);
    show_count(*TotalHealth, key::GiveHealth, shown_health_);
}

// Rewrites the text only when the value has changed, which avoids building a string each frame.
// INT_MIN in `last` always lets the write through, so a counter starting there gets its first text
// whatever the value is.
void MainMenuUI::show_count(engine::Text& text, std::string_view k, int& last) {
    const int value = prefs().get_int(k);
    if (value == last && last != INT_MIN) return;
    text.text = std::to_string(value);
    last = value;
}

// ---- navigation ----------------------------------------------------------------------

void MainMenuUI::PlaySound() {
    // Assigned on every click, so a clip changed at run time is used from the next click on.
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->play();
}

// The menu's own play control leads into the mode panels through its scene
// bindings; this asks for no scene (an empty name loads nothing).
void MainMenuUI::btn_Play() { PlaySound(); }

void MainMenuUI::btn_More_Fun() {
    PlaySound();
    // An empty address opens nothing, though the click still sounds.
    if (!moreFunUrl.empty()) device().open_url(moreFunUrl);
}

void MainMenuUI::btn_rate_Now() {
    PlaySound();
    device().open_url(storePageUrl);
}

// The common way home, also used after a chest press and a character choice. It hides panels
// without asking which was open, so callers need not know; a new top-level panel that returns this
// way must be added to the list.
void MainMenuUI::BacktoMainMenuPan() {
    on(smoke);
    on(MainmenuPanel);
    on(Watch3DoBjectsCamera);
    off(MissionsPanel);
    off(ShopPanel);
    off(InventoryPanel);
    off(SelectTeamPanel);
    off(DaiyBonusPanel);
    off(NoadsPanel);
}

// Leaves MainmenuPanel as it is, so ShopBacktoMainMenuPan has only the shop to hide and the smoke
// and camera to bring back.
void MainMenuUI::ShopPan() {
    off(smoke);
    off(Watch3DoBjectsCamera);
    on(ShopPanel);
    off(InventoryPanel);
    off(SelectTeamPanel);
}

void MainMenuUI::ShopBacktoMainMenuPan() {
    on(smoke);
    engine::ad_service(engine()).show_interstitial();
    on(Watch3DoBjectsCamera);
    off(ShopPanel);
}

// Opens the shop on one section. `which` is a position in the table below: GrenadePan passes 2, so
// coins, health and bullets go off and grenades go on. A number outside 0 to 3 would hide all
// four.
void MainMenuUI::show_shop_sub_panel(int which) {
    off(smoke);
    on(ShopPanel);
    off(Watch3DoBjectsCamera);
    const std::array<Obj*, 4> panels{&CoinPanel, &HealthPanel, &GrenadePanel, &BulletsPanel};
    for (int i = 0; i < 4; ++i) (*panels[static_cast<std::size_t>(i)])->set_active(i == which);
}

// These fixed numbers follow the table order in show_shop_sub_panel; change both together.
void MainMenuUI::CoinPan() { show_shop_sub_panel(0); }
void MainMenuUI::HealthPan() { show_shop_sub_panel(1); }
void MainMenuUI::GrenadePan() { show_shop_sub_panel(2); }
void MainMenuUI::BulletsPan() { show_shop_sub_panel(3); }

void MainMenuUI::InventoryPan() {
    off(smoke);
    off(MainmenuPanel);
    off(ShopPanel);
    on(InventoryPanel);
    off(SelectTeamPanel);
}

void MainMenuUI::SelectTeamPan() {
    off(smoke);
    off(MainmenuPanel);
    off(ShopPanel);
    off(InventoryPanel);
    on(SelectTeamPanel);
}

void MainMenuUI::DailyBonusPan() {
    off(smoke);
    off(MainmenuPanel);
    off(ShopPanel);
    off(InventoryPanel);
    off(SelectTeamPanel);
    on(DaiyBonusPanel);
}

// The three mode methods share MissionsPanel and each hides the other two modes, so moving
// straight from one mode to another leaves a single mode panel on. on_frame calls them too, so
// they must work from whatever panel is open.
void MainMenuUI::EliteMissionPan() {
    off(smoke);
    off(MainmenuPanel);
    off(Play);
    on(MissionsPanel);
    on(EliteMissionPanel);
    off(RoyaleBattlePanel);
    off(CombatFieldPanel);
}

void MainMenuUI::RoyaleBattlePan() {
    off(smoke);
    off(MainmenuPanel);
    on(MissionsPanel);
    off(Play);
    off(EliteMissionPanel);
    on(RoyaleBattlePanel);
    off(CombatFieldPanel);
}

void MainMenuUI::CombatFieldPan() {
    off(smoke);
    off(MainmenuPanel);
    on(MissionsPanel);
    off(Play);
    off(EliteMissionPanel);
    off(RoyaleBattlePanel);
    on(CombatFieldPanel);
}

// `which` is used as an index without a check after the loop, so it must be 0 to 5. MachineGunPan,
// for example, passes 1, which hides entries 0 and 2 to 5 and then shows MachineGunInfoPanel.
void MainMenuUI::show_info_panel(int which) {
    const std::array<Obj*, 6> panels{&Ak47InfoPanel,  &MachineGunInfoPanel, &PistolInfoPanel,
                                     &M416InfoPanel,  &ShotgunInfoPanel,    &SniperInfoPanel};
    // Off first, so the chosen one is never hidden by a later step.
    for (int i = 0; i < 6; ++i)
        if (i != which) off(*panels[static_cast<std::size_t>(i)]);
    on(*panels[static_cast<std::size_t>(which)]);
}

// Each number is the panel's place in the show_info_panel table, so reordering that table means
// renumbering here.
void MainMenuUI::Ak47Pan() { show_info_panel(0); }
void MainMenuUI::MachineGunPan() { show_info_panel(1); }
void MainMenuUI::PistolPan() { show_info_panel(2); }
void MainMenuUI::M416Pan() { show_info_panel(3); }
void MainMenuUI::ShotgunPan() { show_info_panel(4); }
void MainMenuUI::Sniper() { show_info_panel(5); }

void MainMenuUI::iInfoPanOn() {
    off(Watch3DoBjectsCamera);
    on(iInfoPanel);
    off(smoke);
}

void MainMenuUI::iInfoPanOff() {
    engine::ad_service(engine()).show_interstitial();
    on(Watch3DoBjectsCamera);
    on(smoke);
    off(iInfoPanel);
}

void MainMenuUI::No_Ads_Panel() {
    off(smoke);
    off(Watch3DoBjectsCamera);
    on(NoadsPanel);
}

void MainMenuUI::NoAds() {
    // Saved, so the choice outlasts the session until something writes 0, as
    // DailyReward1::isChestReady does.
    prefs().set_int(key::No_ADS, 1);
    off(NoadsPanel);
}

void MainMenuUI::ExitPan() {
    off(Watch3DoBjectsCamera);
    on(ExitPanel);
}

void MainMenuUI::ExitYes() {
    log().info("Exit");
    device().quit();
}

void MainMenuUI::ExitNo() {
    on(Watch3DoBjectsCamera);
    off(ExitPanel);
}

void MainMenuUI::OnClickBuyCoinsBtn() { on(CoinPanel1); }
void MainMenuUI::cross() { off(coin11); }
void MainMenuUI::VideoComplete(bool) {}

// ---- settings ---------------------------------------------------------------------------

void MainMenuUI::SettingOn() {
    PlaySound();
    off(Watch3DoBjectsCamera);
    on(settingPanel);
    off(smoke);
}

void MainMenuUI::SetingBack() {
    PlaySound();
    engine::ad_service(engine()).show_interstitial();
    // The shop covers the 3D view; leave the camera off while it is open.
    Watch3DoBjectsCamera->set_active(!ShopPanel->active_in_hierarchy());
    on(smoke);
    off(settingPanel);
    // Hidden as well, so leaving works the same from the settings and from the control layout
    // panel.
    off(customizationPanel);
}

// Sound on and off switch the Music object alone; the audio listener is not touched.
void MainMenuUI::SoundOn() { on(Music); }
void MainMenuUI::SoundOff() { off(Music); }

void MainMenuUI::CustomizationOn() {
    off(settingPanel);
    on(customizationPanel);
}

// The draggable controls save their places while dragged; nothing to write.
void MainMenuUI::CustomizationSave() {
    PlaySound();
    on(settingPanel);
    off(customizationPanel);
}

// ---- notices ------------------------------------------------------------------------------

void MainMenuUI::show_notice(int which) {
    off(smoke);
    off(Watch3DoBjectsCamera);
    // The callers below pass positions in this table: OneHEALTH passes 3, so only OneHealthGets is
    // shown. Raising a second notice replaces the first, since the loop sets all five.
    const std::array<Obj*, 5> notices{&ADSNotAvailable, &InternetNotConnected, &ThousandCoinsGets, &OneHealthGets,
                                      &OneGrenadeGets};
    for (int i = 0; i < 5; ++i) (*notices[static_cast<std::size_t>(i)])->set_active(i == which);
    // All notices share this one back button, which leads to backOffromPanel.
    on(Backbt);
}

void MainMenuUI::adnotavailable() { show_notice(0); }
void MainMenuUI::InternetnotAVAIL() { show_notice(1); }
void MainMenuUI::Thousndcoin() { show_notice(2); }
void MainMenuUI::OneHEALTH() { show_notice(3); }
void MainMenuUI::OneGrenade() { show_notice(4); }

void MainMenuUI::backOffromPanel() {
    // A notice can be raised over an open shop, and then the camera has to stay off.
    Watch3DoBjectsCamera->set_active(!ShopPanel->active_in_hierarchy());
    on(smoke);
    // Hides all five because the notice on screen is not recorded anywhere.
    for (Obj* o : {&ADSNotAvailable, &InternetNotConnected, &ThousandCoinsGets, &OneHealthGets, &OneGrenadeGets}) off(*o);
    off(Backbt);
}

// ---- free grants ----------------------------------------------------------------------------

int MainMenuUI::add_to(std::string_view k, int amount) {
    // The new total is both saved and returned, so a caller can mirror it in a field without a
    // second read. It stops at the int limit.
    const int value = engine::saturating_add(prefs().get_int(k), amount);
    prefs().set_int(k, value);
    return value;
}

// The on-screen total comes from the saved key, not from `coinsss`. From a score of 250 this saves
// 1250, and the next show_count sees the difference and redraws.
void MainMenuUI::OnClickBuyButton() { coinsss = add_to(key::score, 1000); }
void MainMenuUI::OnClickBuyHealth() { Health = add_to(key::GiveHealth, 1); }
void MainMenuUI::OnClickBuyGrenade() { Grenade = add_to(key::grenade, 1); }
void MainMenuUI::OnClickBuyBullets() { Bullet = add_to(key::GiveBullets, 1); }

// ---- character carousel -----------------------------------------------------------------------

void MainMenuUI::ForwareCharacterCheck(int value) {
    // From position 4, a step of 3 gives 7 and is cut to 5, so the carousel stops at the end
    // instead of going round. Saturation keeps a huge step from wrapping below 1, which this upper
    // check would miss. Only the upper end is tested, so `value` must not be negative.
    numbers1 = engine::saturating_add(numbers1, value);
    if (numbers1 >= 5) numbers1 = 5;
    show_carousel();
}

void MainMenuUI::BackwardCharacterCheck(int value) {
    // The mirror case: from 2, a step of 3 gives -1 and is raised to 1. Again `value` must not be
    // negative, since only the lower end is tested.
    numbers1 = engine::saturating_sub(numbers1, value);
    if (numbers1 <= 1) numbers1 = 1;
    show_carousel();
}

void MainMenuUI::show_carousel() {
    const std::array<std::pair<Obj*, Obj*>, 5> pairs{{{&Character1, &GreenHole1},
                                                      {&Character2, &GreenHole2},
                                                      {&Character3, &GreenHole3},
                                                      {&Character4, &GreenHole4},
                                                      {&Character5, &GreenHole5}}};
    // Positions count from 1 and the table from 0, hence n - 1. With numbers1 within 1 to 5,
    // exactly one character and its matching marker are shown.
    for (int n = 1; n <= 5; ++n) {
        const bool shown = n == numbers1;
        (*pairs[static_cast<std::size_t>(n - 1)].first)->set_active(shown);
        (*pairs[static_cast<std::size_t>(n - 1)].second)->set_active(shown);
    }
}

void MainMenuUI::CharacterSelect() {
    // The two tables run in parallel: entry n of the carousel is the same choice as entry n on the
    // stand.
    const std::array<Obj*, 5> carousel{&Character1, &Character2, &Character3, &Character4, &Character5};
    const std::array<Obj*, 5> stand{&MainMenuCharacter1, &MainMenuCharacter2, &MainMenuCharacter3,
                                    &MainMenuCharacter4, &MainMenuCharacter5};
    for (std::size_t n = 0; n < 5; ++n) {
        // The choice is read from what is visible, not from numbers1. If no carousel character is
        // active, the stand keeps its present character.
        if (!(*carousel[n])->active_in_hierarchy()) continue;
        for (std::size_t m = 0; m < 5; ++m) (*stand[m])->set_active(m == n);
    }
    // Comes last because it hides SelectTeamPanel, and the test above depends on the carousel
    // still being active in the hierarchy.
    BacktoMainMenuPan();
}

ENGINE_COMPONENT(MainMenuUI, "MainMenuUI") {
    using M = MainMenuUI;
    // Registered as static because the value belongs to the class and not to one menu object.
    t.static_field("numbers1", &M::numbers1);
    t.static_field("firstLoad", &M::firstLoad);
    t.field("BtnClickClip", &M::BtnClickClip);
    t.field("srcBtnClick", &M::srcBtnClick);
// The member's own name becomes its scene name, so renaming a member also changes the name that
// scene data must use.
#define MENU_FIELD(name) t.field(#name, &M::name)
    MENU_FIELD(MainmenuPanel); MENU_FIELD(ShopPanel); MENU_FIELD(InventoryPanel); MENU_FIELD(SelectTeamPanel);
    MENU_FIELD(DaiyBonusPanel); MENU_FIELD(MissionsPanel);
    MENU_FIELD(CoinPanel); MENU_FIELD(CoinPanel1); MENU_FIELD(HealthPanel); MENU_FIELD(GrenadePanel);
    MENU_FIELD(BulletsPanel);
    MENU_FIELD(EliteMissionPanel); MENU_FIELD(RoyaleBattlePanel); MENU_FIELD(CombatFieldPanel);
    MENU_FIELD(Ak47InfoPanel); MENU_FIELD(MachineGunInfoPanel); MENU_FIELD(PistolInfoPanel);
    MENU_FIELD(M416InfoPanel); MENU_FIELD(ShotgunInfoPanel); MENU_FIELD(SniperInfoPanel);
    MENU_FIELD(PistolBuy); MENU_FIELD(MachineBuy); MENU_FIELD(M416Buy); MENU_FIELD(ShotgunBuy); MENU_FIELD(SniperBuy);
    MENU_FIELD(PistolEquiped); MENU_FIELD(MachineEquiped); MENU_FIELD(M416Equiped); MENU_FIELD(ShotgunEquiped);
    MENU_FIELD(SniperEquiped);
    MENU_FIELD(TotalCoins); MENU_FIELD(TotalHealth); MENU_FIELD(TotalGrenades); MENU_FIELD(TotalBullets);
    MENU_FIELD(coinsss); MENU_FIELD(Health); MENU_FIELD(Grenade); MENU_FIELD(Bullet);
    MENU_FIELD(iInfoPanel); MENU_FIELD(InfoPanel1); MENU_FIELD(InfoPanel2); MENU_FIELD(InfoPanel3); MENU_FIELD(panal11);
    MENU_FIELD(Play); MENU_FIELD(settingPanel); MENU_FIELD(customizationPanel); MENU_FIELD(Music);
    MENU_FIELD(GreenHole1); MENU_FIELD(GreenHole2); MENU_FIELD(GreenHole3); MENU_FIELD(GreenHole4); MENU_FIELD(GreenHole5);
    MENU_FIELD(Character1); MENU_FIELD(Character2); MENU_FIELD(Character3); MENU_FIELD(Character4); MENU_FIELD(Character5);
    MENU_FIELD(MainMenuCharacter1); MENU_FIELD(MainMenuCharacter2); MENU_FIELD(MainMenuCharacter3);
    MENU_FIELD(MainMenuCharacter4); MENU_FIELD(MainMenuCharacter5);
    MENU_FIELD(Watch3DoBjectsCamera);
    MENU_FIELD(ADSNotAvailable); MENU_FIELD(InternetNotConnected); MENU_FIELD(ThousandCoinsGets);
    MENU_FIELD(OneHealthGets); MENU_FIELD(OneGrenadeGets);
    MENU_FIELD(Backbt); MENU_FIELD(coin11); MENU_FIELD(smoke); MENU_FIELD(NoadsPanel); MENU_FIELD(ExitPanel);
    MENU_FIELD(storePageUrl); MENU_FIELD(moreFunUrl);
// Same rule for operations: button bindings refer to the method name as spelled here, odd
// spellings included.
#define MENU_OP(name) t.operation(#name, &M::name)
    MENU_OP(PlaySound); MENU_OP(btn_Play); MENU_OP(btn_More_Fun); MENU_OP(btn_rate_Now);
    MENU_OP(BacktoMainMenuPan); MENU_OP(ShopPan); MENU_OP(ShopBacktoMainMenuPan);
    MENU_OP(CoinPan); MENU_OP(HealthPan); MENU_OP(GrenadePan); MENU_OP(BulletsPan);
    MENU_OP(InventoryPan); MENU_OP(SelectTeamPan); MENU_OP(DailyBonusPan);
    MENU_OP(EliteMissionPan); MENU_OP(RoyaleBattlePan); MENU_OP(CombatFieldPan);
    MENU_OP(Ak47Pan); MENU_OP(MachineGunPan); MENU_OP(PistolPan); MENU_OP(M416Pan); MENU_OP(ShotgunPan); MENU_OP(Sniper);
    MENU_OP(iInfoPanOn); MENU_OP(iInfoPanOff); MENU_OP(No_Ads_Panel); MENU_OP(NoAds);
    MENU_OP(ExitPan); MENU_OP(ExitYes); MENU_OP(ExitNo); MENU_OP(OnClickBuyCoinsBtn); MENU_OP(cross);
    MENU_OP(SettingOn); MENU_OP(SetingBack); MENU_OP(SoundOn); MENU_OP(SoundOff);
    MENU_OP(CustomizationOn); MENU_OP(CustomizationSave);
    MENU_OP(adnotavailable); MENU_OP(InternetnotAVAIL); MENU_OP(Thousndcoin); MENU_OP(OneHEALTH); MENU_OP(OneGrenade);
    MENU_OP(backOffromPanel);
    MENU_OP(OnClickBuyButton); MENU_OP(OnClickBuyHealth); MENU_OP(OnClickBuyGrenade); MENU_OP(OnClickBuyBullets);
    MENU_OP(ForwareCharacterCheck); MENU_OP(BackwardCharacterCheck); MENU_OP(CharacterSelect);
#undef MENU_FIELD
#undef MENU_OP
}
