#pragma once
// ZombiesManager: keeps a level populated. At start-up it spawns the scene's
// wave of `tzZombieCount` enemies, then one wave every
// `wait_before_spawn_zombie` seconds; each later wave is the number of deaths
// reported since the last one, capped at the first wave's size.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/template_ref.h"

namespace engine {
class GameObject;
}

class ZombiesManager : public engine::Component {
public:
    // Fields, in scene order.
    engine::TemplateRef Zombie;
    std::vector<engine::Ref<engine::GameObject>> SpawnPoints;
    int tzZombieCount = 0;
    int Initial_tz_Zombie_Countl = 0;
    float wait_before_spawn_zombie = 10.f;
    static engine::Ref<ZombiesManager> instance;
    int CountEnemiesGenerate = 0;
    bool Zombiesdestroyed = false;

    void on_start() override;

    void ZombieDied(bool ZombieDie);
    void SpawnZombies();

private:
    void SpawnTzZOmbie();
    engine::Sequence ChecktoSpawnZombies();
};
