#pragma once
// LevelSelection: the level-selection panels of the main menu. At start-up
// it opens or locks the 24 level buttons (three modes of eight: 1-8, 9-16,
// 17-24) from "levelUnlock", the chosen "level" and the reached-level marks
// "level10" to "level24"; a tap on a level shows its mission panel and
// stores the choice in "level" at once; play, the deathmatch arena (level
// 25) and back leave the menu after a short wait.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/render/sprite.h"
#include "platform/ui/button.h"

class LevelSelection : public engine::Component {
public:
    // Fields, in scene order.
    engine::AssetRef<engine::AudioClip> BtnClickClip;
    engine::Ref<engine::AudioSource> srcBtnClick; // added to this object at start-up
    // Level buttons, index = level - 1; each has a child "lock" with an Image.
    std::vector<engine::Ref<engine::Button>> levels;
    engine::AssetRef<engine::Sprite> lockSprite;
    // A lock picture per level, and the mode openings. Entries 8 and 16 (the
    // pictures of levels 9 and 17) also open those levels when set.
    bool multipleLocks = false;
    std::vector<engine::AssetRef<engine::Sprite>> multipleLockSprite;
    engine::Ref<engine::GameObject> startmission; // start panel, carries an Animator
    std::vector<engine::Ref<engine::GameObject>> MissionsSelection;     // per level
    std::vector<engine::Ref<engine::GameObject>> MissionsSelectionInfo; // levels 1 to 8
    int j = 0;
    int k = 0;
    int mylevelselect = 0;

    static constexpr int level_count = 24;
    static constexpr int arena_level = 25;

    void on_start() override;

    void btnSelectLevel(int levelNum);
    void playbutton();
    void TDMMode();
    void btn_back();
    void startDialog();

private:
    void open_level(int n);
    void lock_level(int n, const engine::AssetRef<engine::Sprite>& picture);
    void open_range(int first, int last);
    void apply_mode_openings();
    void apply_reached_marks();

    engine::Sequence LoadLoading();
    engine::Sequence LoadLoading1();
    engine::Sequence Backtomenu();
};
