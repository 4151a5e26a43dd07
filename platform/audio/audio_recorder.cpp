/*
 * Turns the calls made on an audio output into a log that can be read back as records or text.
 * Starting a voice stores its names and enters it in a list sorted by id; later calls look it up
 * there, so their records repeat what it started with. Clearing the events leaves that list and
 * the stored names alone, so voices still sounding are named correctly afterwards.
 */
#include "platform/audio/audio_recorder.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/audio/audio_clip.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"

namespace engine {

namespace {

// Two decimals at most, no trailing zeros, no "-0": stable across platforms.
std::string short_number(float v) {
    std::string s = fmt::format("{:.2f}", static_cast<double>(v));
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros stop at the dot, so 10.00 becomes 10 and not 1; -0.001 prints as -0.00, shrinks to
    // -0 and ends as 0.
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// A plain Stop stays bare, while a source switched off or destroyed is named as the cause.
const char* why_suffix(VoiceEnd why) {
    switch (why) {
    case VoiceEnd::disabled: return " (disabled)";
    case VoiceEnd::destroyed: return " (destroyed)";
    default: return "";
    }
}

} // namespace

std::string format_audio_event(const AudioEvent& e) {
    const auto who = [&] { return fmt::format("{} on {}", e.clip, e.object); };
    switch (e.kind) {
    case AudioEventKind::play:
    case AudioEventKind::one_shot: {
        std::string s = fmt::format("{} {}", e.kind == AudioEventKind::play ? "play" : "oneshot", who());
        if (e.spatial)
            s += fmt::format(" at ({},{},{})", short_number(e.position.x), short_number(e.position.y),
                             short_number(e.position.z));
        s += fmt::format(" volume {:.2f}", static_cast<double>(e.volume));
        if (e.loop) s += " loop";
        if (e.silenced) s += " (listener paused)";
        return s;
    }
    case AudioEventKind::cut: return "cut " + who();
    case AudioEventKind::stopped: return "stopped " + who() + why_suffix(e.why);
    case AudioEventKind::ended: return "ended " + who();
    case AudioEventKind::paused: return "paused " + who();
    case AudioEventKind::resumed: return "resumed " + who();
    case AudioEventKind::rewound: return "rewound " + who();
    case AudioEventKind::listener_paused: return "listener paused";
    case AudioEventKind::listener_resumed: return "listener resumed";
    }
    return "?";
}

void AudioEventLog::push_back(const AudioEvent& e) {
    // A whole session of shots must not grow the record without end.
    if (ring_.empty()) ring_.reserve(cap_); // once: no regrowth while it fills
    // Until the ring is full first_ is 0, so slot i is the old count_. After a clear the vector
    // still has its elements, so i can be below its size and the slot is overwritten.
    if (count_ < cap_) {
        const std::size_t i = (first_ + count_++) % cap_;
        if (i == ring_.size()) ring_.push_back(e);
        else ring_[i] = e;
        return;
    }
    // Full: the newest record takes the oldest one's slot. With cap_ 4 and first_ 0, slot 0 is
    // rewritten and slot 1 becomes the oldest.
    ring_[first_] = e;
    first_ = (first_ + 1) % cap_;
}

AudioRecorder::AudioRecorder(const Time* time) : time_(time) {
    names_.reserve(names_reserved);
    name_chunks_.reserve(8);
    name_chunks_.push_back(std::make_unique<char[]>(name_chunk_bytes));
    chunk_bytes_ = chunk_left_ = name_chunk_bytes;
    path_.reserve(256);
}

std::string_view AudioRecorder::keep(std::string_view name) {
    const auto it = std::lower_bound(names_.begin(), names_.end(), name);
    if (it != names_.end() && *it == name) return *it;
    // The rest of the old chunk is given up instead of the chunk being grown, because views into
    // it must not move. A name longer than a normal chunk gets one of its own size.
    if (name.size() > chunk_left_) {
        chunk_bytes_ = std::max(name_chunk_bytes, name.size());
        name_chunks_.push_back(std::make_unique<char[]>(chunk_bytes_));
        chunk_left_ = chunk_bytes_;
    }
    // The difference is the bytes used so far: after one 10-byte name the next starts at offset
    // 10.
    char* at = name_chunks_.back().get() + (chunk_bytes_ - chunk_left_);
    std::copy(name.begin(), name.end(), at);
    chunk_left_ -= name.size();
    const std::string_view kept(at, name.size());
    names_.insert(it, kept);
    return kept;
}

std::vector<AudioRecorder::Live>::iterator AudioRecorder::find_live(VoiceId id) {
    auto it = std::lower_bound(live_.begin(), live_.end(), id,
                               [](const Live& l, VoiceId v) { return l.start.voice < v; });
    return it != live_.end() && it->start.voice == id ? it : live_.end();
}

std::vector<AudioRecorder::Live>::const_iterator AudioRecorder::find_live(VoiceId id) const {
    auto it = std::lower_bound(live_.begin(), live_.end(), id,
                               [](const Live& l, VoiceId v) { return l.start.voice < v; });
    return it != live_.end() && it->start.voice == id ? it : live_.end();
}

AudioEvent& AudioRecorder::add(AudioEventKind kind, VoiceId id) {
    AudioEvent e;
    // An id that is not live leaves clip and object empty and the other fields at their defaults.
    if (auto it = find_live(id); it != live_.end()) e = it->start;
    e.kind = kind;
    e.voice = id;
    e.frame = time_ ? time_->frame_count() : 0;
    events_.push_back(e);
    return events_.back();
}

void AudioRecorder::play(const VoiceStart& v) {
    AudioEvent e;
    e.kind = v.one_shot ? AudioEventKind::one_shot : AudioEventKind::play;
    e.voice = v.id;
    // Names are copied because a record can outlive the clip and the object.
    e.clip = keep(v.clip ? std::string_view(v.clip->name) : std::string_view("(none)"));
    path_.clear();
    if (v.object) v.object->append_path(path_);
    e.object = keep(path_);
    e.position = v.position;
    // The record holds what is heard, 0 under a listener pause, while the live entry below keeps
    // the mix as given.
    e.volume = v.silenced ? 0.f : v.mix.volume;
    e.spatial = v.spatial;
    e.loop = v.loop;
    e.silenced = v.silenced;
    e.frame = time_ ? time_->frame_count() : 0;
    // Ids only grow, so a new voice goes last; an id met again replaces its entry.
    if (auto it = find_live(v.id); it != live_.end()) *it = Live{e, v.mix};
    else if (live_.empty() || live_.back().start.voice < v.id) live_.push_back(Live{e, v.mix});
    else
        live_.insert(std::lower_bound(live_.begin(), live_.end(), v.id,
                                      [](const Live& l, VoiceId id) { return l.start.voice < id; }),
                     Live{e, v.mix});
    events_.push_back(e);
}

void AudioRecorder::stop(VoiceId id, VoiceEnd why) {
    const AudioEventKind kind = why == VoiceEnd::cut     ? AudioEventKind::cut
                                : why == VoiceEnd::ended ? AudioEventKind::ended
                                                         : AudioEventKind::stopped;
    // Recorded before the erase, since add copies the start details from the live entry. Disabled
    // and destroyed share the stopped kind and differ only in why.
    add(kind, id).why = why;
    if (auto it = find_live(id); it != live_.end()) live_.erase(it);
}

void AudioRecorder::set_mix(VoiceId id, VoiceMix mix) {
    if (auto it = find_live(id); it != live_.end()) it->mix = mix;
}

void AudioRecorder::set_paused(VoiceId id, bool paused) {
    add(paused ? AudioEventKind::paused : AudioEventKind::resumed, id);
}

void AudioRecorder::rewind(VoiceId id) { add(AudioEventKind::rewound, id); }

void AudioRecorder::set_listener_paused(bool paused) {
    add(paused ? AudioEventKind::listener_paused : AudioEventKind::listener_resumed, 0);
}

std::vector<std::string> AudioRecorder::lines() const {
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (const AudioEvent& e : events_) out.push_back(format_audio_event(e));
    return out;
}

VoiceMix AudioRecorder::mix(VoiceId id) const {
    auto it = find_live(id);
    // A voice that has stopped or never started reads as silent; the zero is spelled out because
    // VoiceMix defaults to volume 1.
    return it != live_.end() ? it->mix : VoiceMix{0.f, 0.f};
}

} // namespace engine
