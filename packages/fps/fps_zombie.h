#pragma once
// FpsZombie: the first-person framework's zombie. It walks to the player
// over the navigation mesh (with a NavMeshAgent on its object; straight at
// the player without one), hits at close range, and takes damage through its
// body parts (FpsBodyPart on child colliders) or whole, from explosions.
//
// Contract:
//   - The killing hit (hit points from above 0 to 0 or below) pays for the
//     kill once (MatchCalls::enemy_killed), before the zombie falls.
//   - Every frame while its hit points are 0 or below, for as long as the
//     component exists, it reports itself dead (MatchCalls::enemy_dead).
//   - The corpse lies down, stops catching shots and goes `corpseSeconds`
//     later.
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/saturating.h"
#include "packages/fps/chasing_enemy.h"

namespace fps {

class FpsZombie : public ChasingEnemy {
public:
    // Fields, in scene order.
    int hitPoints = 100;
    float speed = 2.5f;          // m/s
    float attackRange = 1.8f;    // metres, centre to centre on the ground
    int attackDamage = 10;       // per hit
    float attackInterval = 1.2f; // game seconds between hits
    float corpseSeconds = 4.f;   // how long the body stays
    float repathInterval = 0.3f; // game seconds between new destinations
    engine::AssetRef<engine::AudioClip> deathSound; // played where it falls

    void on_start() override;
    void on_frame() override;

    // Whole-body damage (explosions); body parts call take_damage.
    void apply_damage(const Hit& hit) override;
    void take_damage(int amount);
    // For buttons, bots and scenarios: `amount` hit points of whole-body damage
    // (toward zero; NaN is none, beyond the int range the nearest limit).
    void Damage(float amount) { take_damage(engine::saturating_int(amount)); }
    bool dead() const { return hitPoints <= 0; }

private:
    void fall();

    bool fallen_ = false;
};

} // namespace fps
