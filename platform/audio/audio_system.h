#pragma once
// AudioSystem: owns every sounding voice of one engine, advances them each
// frame and tells its output what to play. Voices advance in unscaled frame
// time (players expect sound to run on while the game is slowed or paused)
// and stand still while the global listener pause is set. A voice started
// during a frame first advances in the next one, wherever in the frame it
// was started, so a clip of length L ends in the first frame in which the
// frame times summed since then reach L.
//
// Headless, the output is an AudioRecorder; its records are readable here
// and, as text lines, through the "audio" recorder.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_recorder.h"
#include "platform/core/assets.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/system.h"

namespace engine {

class AudioListener;
class AudioSource;

class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    void frame(float frame_seconds) override;

    // ---- the global listener pause ----------------------------------------------
    // While set nothing is heard: voices keep their place and do not advance,
    // new ones start silent and wait. Kept across scene loads; off at start.
    // A suspended game (Time::suspended, an advert on screen) is silent the
    // same way, without touching this flag.
    void set_listener_paused(bool paused);
    bool listener_paused() const { return listener_paused_; }

    // The ears in use, or null.
    AudioListener* active_listener() const;

    // Plays `clip` once at `position` (fully 3D) from a new scene object,
    // "Sound at point (<clip>)", removed at the end of the frame its clip
    // ends in; it does not depend on whoever asked (a scene load still takes
    // it with the rest of the scene). Null (and a log line) without a clip.
    GameObject* play_clip_at_point(const AssetRef<AudioClip>& clip, vec3 position, float volume = 1.f);

    // ---- output -------------------------------------------------------------------
    // Replaces the output (a device backend, at start-up); voices sounding
    // on the old one are stopped there first.
    void set_output(std::unique_ptr<AudioOutput> output);
    // Sends sound to the sound device (SDL_mixer) from now on. Without a
    // device it logs one line and keeps the silent recorder: false then.
    bool use_sound_device();
    AudioOutput& output() { return *output_; }
    // The headless output, or null when a device backend is in use.
    AudioRecorder* recorder() const { return recorder_; }
    // The recorder's records (empty with a device backend).
    const AudioEventLog& events() const;
    std::vector<std::string> event_lines() const;
    void clear_events();

    // ---- what sounds now --------------------------------------------------------
    struct VoiceState {
        VoiceId id = 0;
        std::string clip;
        const AudioSource* source = nullptr;
        bool one_shot = false;
        bool paused = false;
        double time = 0.0; // seconds into the clip
        VoiceMix mix;      // as heard now (volume 0 while the listener is paused)
    };
    std::vector<VoiceState> voices() const;

private:
    friend class AudioSource;
    friend class AudioListener;

    struct Voice {
        VoiceId id = 0;
        Ref<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        float volume_scale = 1.f;
        bool one_shot = false;
        bool paused = false;
        double time = 0.0;
        std::int64_t started_frame = 0;
        VoiceMix mix;
    };

    // For AudioSource.
    void start(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool one_shot, float volume_scale);
    // Every voice of `source`; a carrier with nothing left goes, unless cut.
    void end_all(AudioSource& source, VoiceEnd why);
    void pause_all(const AudioSource& source, bool paused);
    // Nothing heard: the listener pause or a suspended game.
    bool silent() const;
    void sync_silence();
    void rewind(const AudioSource& source);
    bool sounding(const AudioSource& source) const;
    double own_clip_time(const AudioSource& source) const;
    // For AudioListener.
    void add_listener(AudioListener& listener);
    void remove_listener(AudioListener& listener);

    VoiceMix mix_of(const AudioSource& source, float volume_scale) const;
    void end_voice(std::size_t index, VoiceEnd why);
    // A carrier of play_clip_at_point with nothing left to play goes.
    void remove_if_done(AudioSource* source);

    Engine& engine_;
    std::unique_ptr<AudioOutput> output_;
    AudioRecorder* recorder_ = nullptr;
    std::vector<Voice> voices_;
    std::vector<Ref<AudioListener>> listeners_;
    VoiceId next_id_ = 1;
    bool listener_paused_ = false;
    bool output_silent_ = false; // what the output was last told

    bool warned_no_listener_ = false;
};

// The same, for game code holding only the engine.
GameObject* play_clip_at_point(Engine& engine, const AssetRef<AudioClip>& clip, vec3 position, float volume = 1.f);

} // namespace engine
