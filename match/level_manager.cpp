#include "match/level_manager.h"

#include <string>

#include "match/level_look.h"
#include "match/level_table.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/navigation/navigation_world.h"
#include "state/preferences.h"

engine::Ref<LevelManager> LevelManager::instance;

void LevelManager::on_created() { instance = *this; }

void LevelManager::on_start() {
    auto& store = prefs();
    if (testLevel) {
        curLevel = testLevelNum;
        Preferences::Instance(store).Level(testLevelNum);
    } else {
        curLevel = Preferences::Instance(store).Level();
    }
    if (curLevel < 1 || curLevel > level_count()) {
        log().error("level " + std::to_string(curLevel) + " is not a level of this scene (1 to " +
                    std::to_string(level_count()) + "); no level activated");
        return;
    }
    const int index = curLevel - 1; // in range: 1 <= curLevel, checked above
    if (Player != nullptr && respawnPlayer) {
        if (index < static_cast<int>(playerSpawns.size()) && playerSpawns[index] != nullptr) {
            Player->set_position(playerSpawns[index]->position());
            Player->set_rotation(playerSpawns[index]->rotation());
        } else {
            log().error("level " + std::to_string(curLevel) + " has no player spawn point; the player stays put");
        }
    }
    Levels[index]->set_active(true);
    // The level's mode shows in its sky, sun and fog (the arena has its own).
    // A broken table is GameManager's line to say; the scene's own sky stays.
    std::string table_error;
    if (auto table = level_table(engine(), table_error))
        if (const LevelLook* look = table->look_of(curLevel)) apply_level_look(engine(), *look);
    // The level's ground was inactive when the scene's mesh was built.
    if (auto* nav = engine().system<engine::NavigationWorld>()) nav->rebuild();
    log().info("level " + std::to_string(Preferences::Instance(store).Level()));
}

ENGINE_COMPONENT(LevelManager, "LevelManager") {
    t.field("Levels", &LevelManager::Levels);
    t.field("Player", &LevelManager::Player);
    t.field("respawnPlayer", &LevelManager::respawnPlayer);
    t.field("playerSpawns", &LevelManager::playerSpawns);
    t.field("curLevel", &LevelManager::curLevel);
    t.field("testLevel", &LevelManager::testLevel);
    t.field("testLevelNum", &LevelManager::testLevelNum);
}
