/*
 * Makes the component its engine's threat while enabled and exposes its numbers to scene data. On
 * disabling it passes itself along, so that a newer threat which has already taken its place is
 * left alone.
 */
#include "packages/fps/enemy_threat.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "packages/fps/fps_framework.h"

namespace fps {

void EnemyThreat::on_enabled() { framework(engine()).set_threat(*this); }
void EnemyThreat::on_disabled() { framework(engine()).clear_threat(*this); }

} // namespace fps

ENGINE_COMPONENT(fps::EnemyThreat, "EnemyThreat") {
    using T = fps::EnemyThreat;
    t.field("shooterDamage", &T::shooterDamage);
    t.field("shooterAccuracy", &T::shooterAccuracy);
    t.field("shooterRange", &T::shooterRange);
    t.field("reactionTime", &T::reactionTime);
    t.field("biteDamage", &T::biteDamage);
    t.field("zombieSpeed", &T::zombieSpeed);
}
