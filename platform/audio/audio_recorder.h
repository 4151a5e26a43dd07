#pragma once
// AudioRecorder: the headless audio output. Instead of sound it keeps one
// record per thing that would be heard or silenced, for tests (structured)
// and scenario files (text lines through the "audio" recorder):
//   play shot on Player/Gun at (0,1,0) volume 1.00
//   oneshot beep on Menu volume 0.50
//   cut shot on Player/Gun
//   ended shot on Player/Gun
// Positions are shown for sounds with a 3D part only.
//
// Recording allocates nothing once warm: records sit in a fixed ring, clip
// names and object paths are kept once each (records point at them), and
// text lines are only made when they are read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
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
    // Owned by the recorder, valid as long as it is.
    std::string_view clip;
    std::string_view object; // path of the source's object when the voice started
    vec3 position{0.f};     // at the start
    float volume = 0.f;     // heard at the start (0 while the listener is paused)
    bool spatial = false;
    bool loop = false;
    bool silenced = false;  // started while the listener was paused
    VoiceEnd why = VoiceEnd::ended; // cut, stopped and ended records
    std::int64_t frame = 0; // engine frame it happened in
};

std::string format_audio_event(const AudioEvent& event);

// The most recent records, oldest first, in a ring that keeps at most
// `capacity` of them (the oldest goes first).
class AudioEventLog {
public:
    explicit AudioEventLog(std::size_t capacity) : cap_(capacity ? capacity : 1) {}
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const AudioEvent& operator[](std::size_t i) const { return ring_[(first_ + i) % cap_]; }
    const AudioEvent& front() const { return (*this)[0]; }
    const AudioEvent& back() const { return (*this)[count_ - 1]; }
    AudioEvent& back() { return ring_[(first_ + count_ - 1) % cap_]; }
    void push_back(const AudioEvent& e);
    void clear() { first_ = count_ = 0; }

    class const_iterator {
    public:
        using value_type = AudioEvent;
        using difference_type = std::ptrdiff_t;
        using reference = const AudioEvent&;
        using pointer = const AudioEvent*;
        using iterator_category = std::forward_iterator_tag;
        const_iterator() = default;
        const_iterator(const AudioEventLog* log, std::size_t i) : log_(log), i_(i) {}
        reference operator*() const { return (*log_)[i_]; }
        pointer operator->() const { return &(*log_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const AudioEventLog* log_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    std::size_t cap_;
    std::vector<AudioEvent> ring_; // grows once to cap_, then reused
    std::size_t first_ = 0, count_ = 0;
};

class AudioRecorder final : public AudioOutput {
public:
    explicit AudioRecorder(const Time* time = nullptr);

    void play(const VoiceStart& voice) override;
    void stop(VoiceId id, VoiceEnd why) override;
    void set_mix(VoiceId id, VoiceMix mix) override;
    void set_paused(VoiceId id, bool paused) override;
    void rewind(VoiceId id) override;
    void set_listener_paused(bool paused) override;

    // The most recent events (at most max_events), oldest first.
    static constexpr std::size_t max_events = 4096;
    const AudioEventLog& events() const { return events_; }
    std::vector<std::string> lines() const;
    void clear() { events_.clear(); }
    // The last mix a voice was given (what it sounds like now).
    VoiceMix mix(VoiceId id) const;

private:
    AudioEvent& add(AudioEventKind kind, VoiceId id);
    // The kept copy of `name`, made on first sight.
    std::string_view keep(std::string_view name);

    struct Live {
        AudioEvent start;
        VoiceMix mix;
    };
    // Sounding voices by id; ids only grow, so the list stays sorted.
    std::vector<Live>::iterator find_live(VoiceId id);
    std::vector<Live>::const_iterator find_live(VoiceId id) const;

    const Time* time_;
    AudioEventLog events_{max_events};
    std::vector<Live> live_;
    // Every clip name and object path seen; records point into it. Bounded
    // by the names a game uses. The text goes into chunks that never move
    // (so the views stay valid), the sorted index has room from the start:
    // a voice with a name not heard before, a radio line say, costs no
    // allocation until the room is used up.
    static constexpr std::size_t name_chunk_bytes = 16 * 1024;
    static constexpr std::size_t names_reserved = 512;
    std::vector<std::unique_ptr<char[]>> name_chunks_;
    std::size_t chunk_bytes_ = 0, chunk_left_ = 0; // the last chunk's size, and what is free at its end
    std::vector<std::string_view> names_; // sorted
    std::string path_; // reused for the path of a starting voice's object
};

} // namespace engine
