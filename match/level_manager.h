#pragma once
// LevelManager: the level set-up of the gameplay scene. At start-up it
// activates the root of the level chosen in "level" (or `testLevelNum` in test
// mode), places the player on that level's spawn point and gives the scene's
// sky and sun the look of the level's mode (levels.json). A level outside
// 1 ... Levels.size() is one log line and activates nothing.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
}

class LevelManager : public engine::Component {
public:
    // Fields, in scene order.
    std::vector<engine::Ref<engine::GameObject>> Levels;
    engine::Ref<engine::GameObject> Player;
    bool respawnPlayer = false;
    std::vector<engine::Ref<engine::GameObject>> playerSpawns;
    int curLevel = 0;
    bool testLevel = false;
    int testLevelNum = 1;

    static engine::Ref<LevelManager> instance;

    void on_created() override;
    void on_start() override;

    // L, the number of levels of the scene.
    int level_count() const { return static_cast<int>(Levels.size()); }
};
