#pragma once
// EnemyLeft: the objective of a counting level. The NPC enemies take one off
// `myenemiesleft` as they die; every frame the count is 0 a fresh `levelcomp`
// sequence reports the level complete 2 seconds later (the match controller
// absorbs the repeats).
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class EnemyLeft : public engine::Component {
public:
    // Fields, in scene order.
    int enemiesLeft = 0;
    bool killedAllEnemies = false;
    std::vector<engine::Ref<engine::GameObject>> enemies;
    int enterTotalEnimes = 0;
    engine::Ref<engine::Text> finalEnemyShowText;
    int myenemiesleft = 0;

    static engine::Ref<EnemyLeft> instance;

    void on_created() override;
    void on_start() override;
    void on_frame() override;

private:
    engine::Sequence levelcomp();
};
