#pragma once
// MainMenuUI: the main menu's controller. It switches the panels (main
// menu, shop and its sub-panels, weapon inventory, character selection,
// daily bonus, the mission screen with its three mode panels, settings,
// control customisation, information, no-adverts offer, exit, notices),
// shows the saved coin, health-kit and grenade counts, marks owned weapons,
// runs the five-character carousel, reopens the mode panel asked for by the
// match, and starts the banner and interstitial adverts. Panel state is only
// the scene's active flags; nothing of it is saved.
#include <climits>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

class MainMenuUI : public engine::Component {
public:
    using Obj = engine::Ref<engine::GameObject>;

    // Fields, in scene order.
    engine::AssetRef<engine::AudioClip> BtnClickClip;
    engine::Ref<engine::AudioSource> srcBtnClick; // made at start-up on this object
    Obj MainmenuPanel, ShopPanel, InventoryPanel, SelectTeamPanel, DaiyBonusPanel, MissionsPanel;
    Obj CoinPanel, CoinPanel1, HealthPanel, GrenadePanel, BulletsPanel;
    Obj EliteMissionPanel, RoyaleBattlePanel, CombatFieldPanel;
    Obj Ak47InfoPanel, MachineGunInfoPanel, PistolInfoPanel, M416InfoPanel, ShotgunInfoPanel, SniperInfoPanel;
    Obj PistolBuy, MachineBuy, M416Buy, ShotgunBuy, SniperBuy;
    Obj PistolEquiped, MachineEquiped, M416Equiped, ShotgunEquiped, SniperEquiped;
    engine::Ref<engine::Text> TotalCoins, TotalHealth, TotalGrenades;
    engine::Ref<engine::Text> TotalBullets; // not used
    int coinsss = 0, Health = 0, Grenade = 0, Bullet = 0; // last free-grant results
    Obj iInfoPanel;
    Obj InfoPanel1, InfoPanel2, InfoPanel3, panal11; // not used
    Obj Play;
    Obj settingPanel, customizationPanel;
    Obj Music; // active = music on
    Obj GreenHole1, GreenHole2, GreenHole3, GreenHole4, GreenHole5;
    Obj Character1, Character2, Character3, Character4, Character5;
    Obj MainMenuCharacter1, MainMenuCharacter2, MainMenuCharacter3, MainMenuCharacter4, MainMenuCharacter5;
    Obj Watch3DoBjectsCamera;
    Obj ADSNotAvailable, InternetNotConnected, ThousandCoinsGets, OneHealthGets, OneGrenadeGets;
    Obj Backbt;
    Obj coin11;
    Obj smoke;
    Obj NoadsPanel;
    Obj ExitPanel;
    // Addresses (settings): the game's store page for the rate button, and
    // the more-fun page (empty: the button opens nothing).
    std::string storePageUrl;
    std::string moreFunUrl;

    // The menu controller of the loaded scene (the newest one started).
    static engine::Ref<MainMenuUI> instance;
    // Carousel index 1 to 5; lives for the run of the program, not per scene.
    static int numbers1;
    static bool firstLoad;

    void on_start() override;
    void on_frame() override;

    // ---- navigation ---------------------------------------------------------
    void PlaySound();
    void btn_Play();
    void btn_More_Fun();
    void btn_rate_Now();
    void BacktoMainMenuPan();
    void ShopPan();
    void ShopBacktoMainMenuPan();
    void CoinPan();
    void HealthPan();
    void GrenadePan();
    void BulletsPan();
    void InventoryPan();
    void SelectTeamPan();
    void DailyBonusPan();
    void EliteMissionPan();
    void RoyaleBattlePan();
    void CombatFieldPan();
    void Ak47Pan();
    void MachineGunPan();
    void PistolPan();
    void M416Pan();
    void ShotgunPan();
    void Sniper();
    void iInfoPanOn();
    void iInfoPanOff();
    void No_Ads_Panel();
    void NoAds();
    void ExitPan();
    void ExitYes();
    void ExitNo();
    void OnClickBuyCoinsBtn();
    void cross();
    void VideoComplete(bool completed);

    // ---- settings -------------------------------------------------------------
    void SettingOn();
    void SetingBack();
    void SoundOn();
    void SoundOff();
    void CustomizationOn();
    void CustomizationSave();

    // ---- notices ----------------------------------------------------------------
    void adnotavailable();
    void InternetnotAVAIL();
    void Thousndcoin();
    void OneHEALTH();
    void OneGrenade();
    void backOffromPanel();

    // ---- free grants --------------------------------------------------------------
    void OnClickBuyButton();
    void OnClickBuyHealth();
    void OnClickBuyGrenade();
    void OnClickBuyBullets();

    // ---- character carousel ---------------------------------------------------------
    void ForwareCharacterCheck(int value);
    void BackwardCharacterCheck(int value);
    void CharacterSelect();

private:
    void show_shop_sub_panel(int which);
    void show_info_panel(int which);
    void show_notice(int which);
    void show_carousel();
    int add_to(std::string_view key, int amount);
    void show_count(engine::Text& text, std::string_view key, int& last);

    // Counts as last written into the texts, so an unchanged count costs no
    // text update (INT_MIN: not shown yet).
    int shown_coins_ = INT_MIN, shown_health_ = INT_MIN, shown_grenades_ = INT_MIN;
};
