#pragma once
// ChasingEnemy: what the framework's zombie (FpsZombie) and the inventory
// package's NPC enemies (NpcEnemy) do the same way. While enabled it is one
// of the framework's targets; at start-up it finds the player (tag "Player")
// with its FpsPlayer and its own NavMeshAgent; it walks the agent toward a
// point, re-choosing the destination at a set interval, stands and faces the
// player in range, paces its attacks, and lies down and goes when it dies.
// Each enemy keeps its own fields and decides when to do which.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "packages/fps/damage.h"

namespace engine {
class GameObject;
class NavMeshAgent;
} // namespace engine

namespace fps {

class EnemyThreat;
class FpsPlayer;

class ChasingEnemy : public engine::Component, public Damageable {
public:
    void on_enabled() override;
    void on_disabled() override;

protected:
    // Finds the player and this object's agent; the agent moves at `speed`.
    void find_player_and_agent(float speed);
    // The level's threat, if one is enabled (see EnemyThreat); read at start-up.
    const EnemyThreat* level_threat();
    // Stops the agent and turns along `flat` (level, from `me` to the player).
    void stand_facing(engine::vec3 me, engine::vec3 flat);
    // Walks the agent to `to`, setting a new destination at most every
    // `interval` game seconds. Without an agent nothing moves.
    void walk_to(engine::vec3 to, float interval);
    // True when an attack is due; the next one is then `interval` later.
    bool attack_due(float interval);
    // The agent stops for good, the colliders stop catching shots, the body
    // lies on its back, and the object goes `seconds` later.
    void lie_down(float seconds);

    engine::Ref<engine::GameObject> player_;
    engine::Ref<FpsPlayer> player_body_;
    engine::Ref<engine::NavMeshAgent> agent_;

private:
    double next_attack_ = 0.0;
    double next_path_ = 0.0;
};

} // namespace fps
