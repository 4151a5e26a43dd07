#pragma once
// AudioRecorder: the headless audio output. Instead of sound it keeps one
// record per thing that would be heard or silenced, for tests (structured)
// and scenario files (text lines through the "audio" recorder):
//   play shot on Player/Gun at (0,1,0) volume 1.00
//   oneshot beep on Menu volume 0.50
//   cut shot on Player/Gun
//   ended shot on Player/Gun
// Positions are shown for sounds with a 3D part only.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_output.h"

namespace engine {

class Time;

enum class AudioEventKind : std::uint8_t {
    play,      // a source's own clip started
    one_shot,  // a clip started on top of what the source plays
    cut,       // cut off by the source's next Play
    stopped,   // Stop, or the source switched off or destroyed (see `why`)
    ended,     // reached its end
    paused,    // the source's own pause
    resumed,
    rewound,
    listener_paused,
    listener_resumed,
};

struct AudioEvent {
    AudioEventKind kind = AudioEventKind::play;
    VoiceId voice = 0;      // 0 for listener events
    std::string clip;
    std::string object;     // path of the source's object when the voice started
    vec3 position{0.f};     // at the start
    float volume = 0.f;     // heard at the start (0 while the listener is paused)
    bool spatial = false;
    bool loop = false;
    bool silenced = false;  // started while the listener was paused
    VoiceEnd why = VoiceEnd::ended; // cut, stopped and ended records
    std::int64_t frame = 0; // engine frame it happened in
};

std::string format_audio_event(const AudioEvent& event);

class AudioRecorder final : public AudioOutput {
public:
    explicit AudioRecorder(const Time* time = nullptr) : time_(time) {}

    void play(const VoiceStart& voice) override;
    void stop(VoiceId id, VoiceEnd why) override;
    void set_mix(VoiceId id, VoiceMix mix) override;
    void set_paused(VoiceId id, bool paused) override;
    void rewind(VoiceId id) override;
    void set_listener_paused(bool paused) override;

    // The most recent events (at most max_events), oldest first.
    static constexpr std::size_t max_events = 4096;
    const std::deque<AudioEvent>& events() const { return events_; }
    std::vector<std::string> lines() const;
    void clear() { events_.clear(); }
    // The last mix a voice was given (what it sounds like now).
    VoiceMix mix(VoiceId id) const;

private:
    AudioEvent& add(AudioEventKind kind, VoiceId id);
    void push(AudioEvent e);

    struct Live {
        AudioEvent start;
        VoiceMix mix;
    };
    const Time* time_;
    std::deque<AudioEvent> events_;
    std::unordered_map<VoiceId, Live> live_;
};

} // namespace engine
