#pragma once
// NpcEnemy: the inventory package's NPC enemy, in two kinds: NpcShooter
// fights from a distance with ray-cast shots, NpcZombie runs in and hits. It
// waits where it stands until its Sight (NPCVision on the NPC or a child)
// spots the player, or until it is shot; from then on it chases the player
// (to the last place it saw it) on the navigation mesh and fights it in range.
// A shooter fires its first shot `reactionTime` after the player comes into
// sight (again: losing sight resets it); a zombie hits at once.
// At start-up the level's EnemyThreat, if any, sets its damage (and a
// shooter's accuracy, range and reaction time, a zombie's speed).
//
// Contract with the game:
//   - Every frame with `health` at 0 or below: a deathmatch NPC
//     (`deathmatchNPC`) reports a death (MatchCalls::enemy_dead), any other
//     one a counted kill (MatchCalls::counted_enemy_died); then it pays for
//     the kill (MatchCalls::enemy_killed), removes its minimap marker and
//     dies. Dying switches its update off, so this happens once.
//   - On dying, an NPC with `leavesRemains` makes its smoke and second death
//     templates at its position, each with its template's own rotation (the
//     level's scene sets it on the NPCs of the modes whose dead leave
//     remains); its object goes 1.5 seconds later in every case.
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/saturating.h"
#include "platform/core/template_ref.h"
#include "packages/fps/chasing_enemy.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"

namespace inventory {

class Sight;

inline constexpr float npc_removal_seconds = 1.5f;

class NpcEnemy : public fps::ChasingEnemy {
public:
    // Fields, in scene order.
    int health = 100;
    bool deathmatchNPC = false;
    float speed = 3.f;           // m/s
    float attackRange = 12.f;    // metres
    int attackDamage = 5;        // per hit
    float attackInterval = 1.f;  // game seconds between attacks
    float accuracy = 0.6f;       // chance a shot that reaches the player hurts it
    float reactionTime = 0.f;    // game seconds from seeing the player to the first attack
    engine::TemplateRef smokeTemplate;
    engine::TemplateRef deathTemplate;
    engine::Ref<engine::GameObject> minimapMarker;
    bool alerted = false;        // has spotted the player (or been shot)
    bool leavesRemains = false;  // its death makes smokeTemplate and deathTemplate
    engine::AssetRef<engine::AudioClip> attackSound; // each attack (a shot, a swipe), at its eyes
    engine::AssetRef<engine::AudioClip> deathSound;  // where it falls

    void on_start() override;
    void on_frame() override;

    void apply_damage(const fps::Hit& hit) override;
    bool dying() const { return dying_; }
    // For bots and scenarios: a hit of `amount` from nowhere in particular
    // (toward zero; NaN is none, beyond the int range the nearest limit).
    void Damage(float amount) { apply_damage(fps::Hit{.damage = engine::saturating_int(amount)}); }

protected:
    virtual bool shoots() const = 0;

private:
    void die();
    void attack(engine::vec3 eye, engine::GameObject& player);
    void play(const engine::AssetRef<engine::AudioClip>& clip);

    Sight* sight_ = nullptr;
    engine::Ref<engine::Component> sight_owner_;
    engine::vec3 chase_to_{0.f};
    double seen_since_ = 0.0; // game time the player came into sight
    bool seeing_ = false;
    bool dying_ = false;
    engine::Ref<engine::AudioSource> voice_; // made at start-up when it has sounds
};

class NpcShooter : public NpcEnemy {
protected:
    bool shoots() const override { return true; }
};

class NpcZombie : public NpcEnemy {
public:
    NpcZombie() {
        attackRange = 1.8f;
        attackDamage = 12;
        accuracy = 1.f;
        speed = 3.5f;
    }

protected:
    bool shoots() const override { return false; }
};

} // namespace inventory
