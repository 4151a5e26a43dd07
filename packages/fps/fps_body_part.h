#pragma once
// FpsBodyPart: a collider of a zombie (head, chest, legs) that passes shots
// on with its own damage multiplier.
//
// Head shots: a shot by the player through a part that has a head-shot
// sound, that leaves the zombie at 0 hit points or below, fired from less
// than 15 metres, not an explosion, and the first such on this part: the
// sound plays at the part; then, if a uniform draw in [0, 1] is at most
// `slowMotionChance`, the head-shot popup is asked for
// (MatchCalls::head_shot) and bullet time starts. The part is marked either
// way and never registers a head shot again.
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "packages/fps/damage.h"

namespace fps {

class FpsZombie;

inline constexpr float head_shot_max_distance = 15.f;

// The head-shot decision, without a scene: true when the popup and bullet
// time follow (`draw` is the uniform random value in [0, 1]).
struct HeadShotInput {
    bool by_player, has_sound, enemy_dead, explosion, already_registered;
    float distance, chance, draw;
};
enum class HeadShot { none, sound_only, slow_motion };
HeadShot head_shot_outcome(const HeadShotInput& in);

class FpsBodyPart : public engine::Component, public Damageable {
public:
    // Fields, in scene order.
    engine::Ref<FpsZombie> zombie; // found up the parents when not set
    float damageMultiplier = 1.f;
    engine::AssetRef<engine::AudioClip> headShotSound;
    float slowMotionChance = 0.3f;
    bool headShotRegistered = false;

    void on_start() override;
    void apply_damage(const Hit& hit) override;
};

} // namespace fps
