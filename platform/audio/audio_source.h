#pragma once
// AudioSource: plays clips from its scene object. Its own clip (Play) is one
// voice that restarts on every Play, cutting off everything the source was
// playing; one-shots (play_one_shot) overlap whatever plays. The audio
// system owns the voices and advances them in unscaled frame time: slowing or
// freezing game time does not slow sound, the global listener pause does.
//
// A source plays its clip by itself whenever it becomes enabled and active
// with playOnAwake set (a voice object switched on starts its line), and
// stops everything when it is switched off or destroyed.
#include "platform/audio/audio_clip.h"
#include "platform/audio/falloff.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
public:
    // Fields, in scene order.
    AssetRef<AudioClip> clip;
    float volume = 1.f;        // 0..1; more plays at full volume
    float pitch = 1.f;         // playback rate, clamped to 0.1..3
    bool loop = false;         // own clip only; read each time the clip ends
    bool playOnAwake = true;
    float spatialBlend = 0.f;  // 0 = 2D (no falloff), 1 = fully 3D
    float minDistance = 1.f;   // units: full volume up to here
    float maxDistance = 500.f; // units: see falloff.h
    // 0 logarithmic, 1 linear in scene files (anything else: logarithmic).
    AudioRolloff rolloff = AudioRolloff::logarithmic;

    // From the start of `clip`, cutting off everything this source plays.
    // Needs a clip and an enabled source on an active object (logged otherwise).
    void play();
    // `c` on top of what plays, at volume * volume_scale; never loops.
    void play_one_shot(const AssetRef<AudioClip>& c, float volume_scale = 1.f);
    // These act on everything the source plays, own clip and one-shots.
    void stop();
    void pause();
    void unpause();
    // Own clip back to time 0; playing or paused, it stays so.
    void rewind();

    // Something started here still sounds (own clip or one-shot) and the
    // source is not paused. The listener pause does not change it.
    bool is_playing() const;
    bool is_paused() const { return paused_; }
    // Seconds into the own clip; 0 when it is not playing.
    float playback_time() const;

    void on_enabled() override;
    void on_disabled() override;

private:
    friend class AudioSystem;

    AudioSystem* audio() const;

    bool paused_ = false;
    bool remove_when_done_ = false; // a carrier made by play_clip_at_point
};

} // namespace engine
