#pragma once
// EnemyThreat: how hard the enemies of one level fight. It sits on a level's
// objects (the level table's "threat" row, written by the scene generator);
// while it is enabled it is the framework's threat, and every framework
// zombie and inventory NPC that starts up meanwhile, placed or spawned later
// by a wave, takes its numbers in place of its template's:
//   - shooters (NpcShooter): `shooterDamage` per hit, `shooterAccuracy`
//     (chance a shot that reaches the player hurts it), `shooterRange`
//     (metres they fire from) and `reactionTime` (seconds from spotting the
//     player to the first shot);
//   - zombies that hit (NpcZombie, FpsZombie): `biteDamage` per hit, and
//     they walk at `zombieSpeed` (m/s).
// A level without one keeps the templates' numbers.
#include "platform/core/component.h"

namespace fps {

class EnemyThreat : public engine::Component {
public:
    // Fields, in scene order.
    int shooterDamage = 5;
    float shooterAccuracy = 0.5f;
    float shooterRange = 14.f;
    float reactionTime = 0.f;
    int biteDamage = 10;
    float zombieSpeed = 2.5f;

    void on_enabled() override;
    void on_disabled() override;
};

} // namespace fps
