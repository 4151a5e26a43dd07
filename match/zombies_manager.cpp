/*
 * Spawns zombies in timed waves that replace the dead. tzZombieCount is the size of the next wave:
 * ZombieDied raises it, and SpawnTzZOmbie spends it and sets it to 0. The timer sequence starts
 * itself anew after each wave, and SpawnZombies brings a wave forward.
 */
#include "match/zombies_manager.h"

#include <algorithm>
#include <string>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"

engine::Ref<ZombiesManager> ZombiesManager::instance;

void ZombiesManager::on_start() {
    instance = *this;
    // Must come before the first spawn, which zeroes tzZombieCount; a cap of 0 would block every
    // later wave.
    Initial_tz_Zombie_Countl = tzZombieCount;
    SpawnTzZOmbie();
    start_sequence(ChecktoSpawnZombies());
}

engine::Sequence ZombiesManager::ChecktoSpawnZombies() {
    co_await engine::wait_seconds(wait_before_spawn_zombie);
    SpawnTzZOmbie();
    start_sequence(ChecktoSpawnZombies());
}

void ZombiesManager::ZombieDied(bool ZombieDie) {
    // Capped at the first wave's size: with 5 at the start, a sixth death before the next wave
    // still leaves 5.
    if (ZombieDie) tzZombieCount = std::min(engine::saturating_add(tzZombieCount, 1), Initial_tz_Zombie_Countl);
}

void ZombiesManager::SpawnZombies() { SpawnTzZOmbie(); }

void ZombiesManager::SpawnTzZOmbie() {
    for (int i = 0; i < tzZombieCount; ++i) {
        // A wave never outgrows the first one, so the scene's points suffice;
        // a scene with too few loses the rest of the wave, not the game.
        if (i >= static_cast<int>(SpawnPoints.size()) || SpawnPoints[i] == nullptr) {
            log().error(game_object().path() + ": ZombiesManager has no spawn point " + std::to_string(i) +
                        "; the rest of this wave is not spawned");
            break;
        }
        engine().instantiate(Zombie, SpawnPoints[i]->position(), engine::quat_identity);
        CountEnemiesGenerate = engine::saturating_add(CountEnemiesGenerate, 1);
    }
    // Also reached after the break, so zombies that found no spawn point are dropped, not carried
    // into the next wave.
    tzZombieCount = 0;
}

ENGINE_COMPONENT(ZombiesManager, "ZombiesManager") {
    using Z = ZombiesManager;
    t.field("Zombie", &Z::Zombie);
    t.field("SpawnPoints", &Z::SpawnPoints);
    t.field("tzZombieCount", &Z::tzZombieCount);
    t.field("Initial_tz_Zombie_Countl", &Z::Initial_tz_Zombie_Countl);
    t.field("wait_before_spawn_zombie", &Z::wait_before_spawn_zombie);
    t.field("CountEnemiesGenerate", &Z::CountEnemiesGenerate);
    t.field("Zombiesdestroyed", &Z::Zombiesdestroyed);
    t.operation("ZombieDied", &Z::ZombieDied);
    t.operation("SpawnZombies", &Z::SpawnZombies);
}
