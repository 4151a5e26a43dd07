#pragma once
// LevelSelection: the level-selection panels of the main menu. At start-up
// it opens or locks the level buttons from "levelUnlock", the chosen "level"
// and the reached-level marks ("level10" to "level24" today); which level
// belongs to which mode, which modes open levels of their own and which
// levels have marks come from the level table (assets/levels.json: three
// modes of eight, 1-8, 9-16 and 17-24). A tap on a level shows its mission
// panel and stores the choice in "level" at once; play, the deathmatch arena
// (level 25) and back leave the menu after a short wait.
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/core/game_object.h"
#include "platform/render/sprite.h"
#include "platform/ui/button.h"

struct LevelMode;
struct LevelTable;

class LevelSelection : public engine::Component {
public:
    // Fields, in scene order.
    engine::AssetRef<engine::AudioClip> BtnClickClip;
    engine::Ref<engine::AudioSource> srcBtnClick; // added to this object at start-up
    // Level buttons, index = level - 1; each has a child "lock" with an Image.
    // A number with no button (the arena) is an empty entry.
    std::vector<engine::Ref<engine::Button>> levels;
    engine::AssetRef<engine::Sprite> lockSprite;
    // A lock picture per level, and the mode openings. Entries 8 and 16 (the
    // pictures of levels 9 and 17) also open those levels when set.
    bool multipleLocks = false;
    std::vector<engine::AssetRef<engine::Sprite>> multipleLockSprite;
    engine::Ref<engine::GameObject> startmission; // start panel, carries an Animator
    std::vector<engine::Ref<engine::GameObject>> MissionsSelection;     // per level
    std::vector<engine::Ref<engine::GameObject>> MissionsSelectionInfo; // levels of the first mode
    int j = 0;
    int k = 0;
    int mylevelselect = 0;

    void on_start() override;

    void btnSelectLevel(int levelNum);
    void playbutton();
    void TDMMode();
    void btn_back();
    void startDialog();

private:
    void open_level(int n);
    void lock_level(int n, const engine::AssetRef<engine::Sprite>& picture);
    void open_mode_up_to(const LevelMode& mode, int last);
    void apply_mode_openings();
    void apply_reached_marks();

    engine::Sequence LoadLoading();
    engine::Sequence LoadLoading1();
    engine::Sequence Backtomenu();

    std::shared_ptr<const LevelTable> levels_; // read at start-up; null when broken
};
