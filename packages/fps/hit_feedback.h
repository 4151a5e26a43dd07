#pragma once
// HitFeedback: what the HUD shows and plays when the player hits, kills or
// is hurt, on top of the numbers. One sits on a HUD object of each gameplay
// scene (with an AudioSource for its cues); the players and the weapons
// tell it what happened, and it shows:
//   - a hit marker on the crosshair for every hit that lands on something
//     that takes damage, and a larger head-shot marker for a head hit;
//   - the kill line (`killLine`): the weapon and what it killed, for
//     `killSeconds`;
//   - an arrow on the side a blow came from, and a short kick of the view
//     (`kickTarget`, or the player's own camera through kick());
//   - a red edge round the screen (`vignette`) that deepens as health falls,
//     with a pulse on each blow.
// Markers fade in real time: bullet time or a pause does not hold them.
// Each event also plays its cue through the AudioSource on this object, so
// what is seen and what is heard start in the same frame. Nothing here
// allocates per frame; the kill line reuses its text's storage.
//
// The numbers are in packages/fps/feedback_rules.h. `instance` is the newest
// started one, for the callers that have no reference to it.
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {
class AudioSource;
class Image;
class Text;
} // namespace engine

namespace fps {

class HitFeedback : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::Image> hitMarker;
    engine::Ref<engine::Image> headMarker;
    std::vector<engine::Ref<engine::Image>> arrows; // front, right, back, left
    engine::Ref<engine::Image> vignette;
    engine::Ref<engine::Text> killLine;
    engine::Ref<engine::GameObject> kickTarget; // optional: kicked by its local rotation
    engine::AssetRef<engine::AudioClip> hitSound, headSound, killSound, hurtSound;
    float markerSeconds = 0.3f;  // real seconds a hit marker shows
    float headSeconds = 0.6f;    // real seconds the head-shot marker shows
    float arrowSeconds = 1.2f;   // real seconds a damage arrow shows
    float killSeconds = 2.5f;    // real seconds the kill line shows
    float kickSeconds = 0.3f;    // real seconds the view takes to settle
    float kickDegrees = 4.f;     // the view's jolt at the blow
    float vignetteFrom = 0.35f;  // share of full health below which the edge shows
    // Counts, for scenarios and tests: hits landed, of them on a head, kills, blows taken.
    int hits = 0, headHits = 0, kills = 0, hurts = 0;

    static engine::Ref<HitFeedback> instance;

    void on_start() override;
    void on_frame() override;

    // A hit by the player that landed on something that takes damage.
    void show_hit(bool head, bool kill);
    // The kill line: "<weapon> > <what>", with " HEAD SHOT" after a head kill.
    void show_kill(std::string_view weapon, std::string_view what, bool head);
    // A blow from `attacker` to the player at `player`, looking along `view_forward`.
    void show_hurt(engine::vec3 attacker, engine::vec3 player, engine::vec3 view_forward);
    // Health for the red edge; `full` is the starting health.
    void set_health(int health, int full);
    // The view's kick now, degrees (0 when settled).
    float kick() const;

private:
    void play(const engine::AssetRef<engine::AudioClip>& clip);
    void apply_kick();

    engine::Ref<engine::AudioSource> source_;
    double now_ = 0.0; // real seconds since start-up
    double hurt_sound_at_ = -1e9;
    double hit_at_ = -1e9, head_at_ = -1e9, kill_at_ = -1e9, hurt_at_ = -1e9;
    double arrow_at_[4] = {-1e9, -1e9, -1e9, -1e9};
    float roll_sign_ = 1.f;
    float vignette_base_ = 0.f;
    engine::vec3 kick_base_{0.f};
    bool kicking_ = false;
    bool idle_ = false; // everything hidden and settled: nothing to update
};

} // namespace fps
