#pragma once
// ChasingEnemy: what the framework's zombie (FpsZombie) and the inventory
// package's NPC enemies (NpcEnemy) do the same way. While enabled it is one
// of the framework's targets; at start-up it finds the player (tag "Player")
// with its FpsPlayer and its own NavMeshAgent; it walks the agent toward a
// point, re-choosing the destination at a set interval, stands and faces the
// player in range, paces its attacks, and lies down and goes when it dies.
// Each enemy keeps its own fields and decides when to do which.
//
// The figure: when the object has an Animator with a "dead" parameter, the
// enemy shows what it does through it (presentation only, nothing it
// decides reads it back): "move" (float, metres a second over the ground),
// "aim" (bool, standing and facing the player), "attack" (trigger, each
// attack), "hit" (trigger, each hit taken) and "dead" (bool: the die clip
// lays the body down, where an enemy without a figure is turned onto its
// back at once). Parameters the animator lacks are left alone.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "packages/fps/damage.h"

namespace engine {
class Animator;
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
    // Finds the player, this object's agent and its figure; the agent moves at `speed`.
    void find_player_and_agent(float speed);
    // For the figure, once a frame: the ground speed since the last call.
    void show_motion();
    // For the figure: a hit was taken.
    void show_hit();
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
    void set_figure_bool(int id, bool value);

    double next_attack_ = 0.0;
    double next_path_ = 0.0;
    // The figure's animator and its parameter ids (-1: not there).
    engine::Ref<engine::Animator> figure_;
    int move_id_ = -1, aim_id_ = -1, attack_id_ = -1, hit_id_ = -1, dead_id_ = -1;
    engine::vec3 last_position_{0.f};
    double last_time_ = -1.0;
};

} // namespace fps
