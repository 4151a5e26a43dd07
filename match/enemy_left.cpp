/*
 * Counts down a level's enemies and shows how many are left. Two counts run side by side:
 * enemiesLeft is taken afresh from the objects tagged "Flesh" each frame, while myenemiesleft
 * starts at enterTotalEnimes and decides when the level ends.
 */
#include "match/enemy_left.h"

#include <string>

#include "match/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

engine::Ref<EnemyLeft> EnemyLeft::instance;

void EnemyLeft::on_created() { instance = *this; }

void EnemyLeft::on_start() { myenemiesleft = enterTotalEnimes; }

void EnemyLeft::on_frame() {
    // Refilled in place: once grown, the list costs the frame nothing.
    enemies.clear();
    engine().for_each_with_tag("Flesh", [&](engine::GameObject& o) { enemies.emplace_back(o); });
    enemiesLeft = static_cast<int>(enemies.size());
    if (myenemiesleft == 0) start_sequence(levelcomp());
    // Comes after the test for 0, so a count of -1 starts no sequence in this frame: it is raised
    // to 0 here and starts one in the next.
    if (myenemiesleft <= 0) myenemiesleft = 0;
    finalEnemyShowText->text = std::to_string(myenemiesleft) + "/" + std::to_string(enterTotalEnimes);
}

engine::Sequence EnemyLeft::levelcomp() {
    co_await engine::wait_seconds(2.f);
    GameManager::instance->LevelComplete();
}

ENGINE_COMPONENT(EnemyLeft, "EnemyLeft") {
    t.field("enemiesLeft", &EnemyLeft::enemiesLeft);
    t.field("killedAllEnemies", &EnemyLeft::killedAllEnemies);
    t.field("enemies", &EnemyLeft::enemies);
    t.field("enterTotalEnimes", &EnemyLeft::enterTotalEnimes);
    t.field("finalEnemyShowText", &EnemyLeft::finalEnemyShowText);
    t.field("myenemiesleft", &EnemyLeft::myenemiesleft);
}
