#pragma once
// GameManager: the match controller of the gameplay scene. It owns the match
// panels, ends the match once (LevelComplete or GameOver, whichever comes
// first decides what is shown), moves the saved progress on, routes the
// player back to the menu, a replay or the next level, places the adverts,
// and every frame hands the owned weapons and the grenade count to the
// first-person framework and watches the current weapon's ammunition.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class LevelManager;
struct LevelTable;

class GameManager : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> pnLevelComplete;
    engine::Ref<engine::GameObject> pnGamePlay;
    engine::Ref<engine::GameObject> pnGameOver;
    engine::Ref<engine::GameObject> pnPause;
    engine::Ref<engine::GameObject> nextButton;
    engine::Ref<engine::GameObject> Bullets;
    engine::Ref<LevelManager> levelManager;
    bool isCompleted = false;
    bool isOver = false;
    engine::Ref<engine::GameObject> levelcom;
    engine::Ref<engine::GameObject> gamecom;
    engine::Ref<engine::GameObject> PistolGun;
    engine::Ref<engine::GameObject> M416Gun;
    engine::Ref<engine::GameObject> Mp5Gun;
    engine::Ref<engine::GameObject> ShotGun;
    engine::Ref<engine::GameObject> SniperGun;
    engine::Ref<engine::GameObject> Grenade;
    engine::Ref<engine::Text> TotalGrenadeLeft;
    engine::Ref<engine::GameObject> Music;
    engine::Ref<engine::GameObject> settingPanel;
    engine::Ref<engine::GameObject> customizationPanel;
    static engine::Ref<GameManager> instance;
    engine::Ref<engine::GameObject> AdsNotAvailable;
    engine::Ref<engine::GameObject> BulletsZeroPanel;
    bool bulletspanel = false;

    void on_created() override;
    void on_start() override;
    void on_frame() override;

    // ---- called by other components -----------------------------------------
    void LevelComplete();
    void GameOver();
    void VideoComplete(bool completed);

    // ---- button handlers ---------------------------------------------------------
    void btn_pause();
    void btn_resume();
    void SettingOn();
    void SetingBack();
    void CustomizationOn();
    void CustomizationSave();
    void SoundOn();
    void SoundOff();
    void btn_Next();
    void btn_MainMenu();
    void btn_Replay();
    void LevelSkip();
    void AdsNotAvai();
    void GiveAmmoAfterAdd();
    void IncreaseAmmo();
    void ResumeToPlay();

private:
    engine::Sequence waitlevelComplete();
    engine::Sequence waitGameOver();
    engine::Sequence lateMenuGo();
    int level_count() const;
    void request_video();
    void escape_pressed();

    // Which mode flag and reached-level mark the next-level button writes;
    // read at start-up (null when the table is broken: no flag, no mark).
    std::shared_ptr<const LevelTable> levels_;
};
