/*
 * Keeps the list of voices that play and passes changes on to the current output by voice id. A
 * source's request becomes a voice in start(); frame() then moves its clock, wraps or ends it, and
 * sends a new mix once it differs enough. The clock kept here, not the output, decides when a
 * voice has ended. The listener pause and a suspended engine are folded into one silent state,
 * which the output is told about when it changes.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/falloff.h"
#include "platform/audio/internal/mixer_output.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"

namespace engine {

namespace {

// Ends closer than this count as reached: frame times summed in floats land
// a hair short of a clip length they should meet exactly.
constexpr double end_slack = 1e-6;

// A pitch of 0 or below still moves the clock, at 0.1, so a voice that is not paused gets to its
// end.
float playback_rate(float pitch) { return std::clamp(pitch, 0.1f, 3.f); }

// Voice::mix is replaced only when a mix is sent, so slow drift adds up against the last sent
// value until it passes the threshold.
bool same_mix(VoiceMix a, VoiceMix b) {
    return std::abs(a.volume - b.volume) < 1e-4f && std::abs(a.pan - b.pan) < 1e-4f;
}

} // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {
    auto r = std::make_unique<AudioRecorder>(&engine.time());
    // Taken before the move below empties r; output_ owns the recorder and this pointer only looks
    // at it.
    recorder_ = r.get();
    output_ = std::move(r);
}

AudioSystem::~AudioSystem() = default;

// ---- output ---------------------------------------------------------------------
void AudioSystem::set_output(std::unique_ptr<AudioOutput> output) {
    // Ignoring null keeps output_ set at all times, which the unchecked calls through it rely on.
    if (!output) return;
    for (const Voice& v : voices_) output_->stop(v.id, VoiceEnd::stopped);
    voices_.clear();
    output_ = std::move(output);
    // Null for an output that is not a recorder; the event functions then answer with empty
    // results.
    recorder_ = dynamic_cast<AudioRecorder*>(output_.get());
    // A new output is taken to start audible, so it is told only when the engine is silent now.
    output_silent_ = silent();
    if (output_silent_) output_->set_listener_paused(true);
}

bool AudioSystem::use_sound_device() {
    std::string error;
    std::unique_ptr<AudioOutput> device = open_mixer_output(engine_.log(), error);
    if (!device) {
        engine_.log().warning(fmt::format("audio: {}; the game runs silent", error));
        return false;
    }
    set_output(std::move(device));
    return true;
}

const AudioEventLog& AudioSystem::events() const {
    // Static because the function returns a reference, which must outlive the call.
    static const AudioEventLog none{1};
    return recorder_ ? recorder_->events() : none;
}

std::vector<std::string> AudioSystem::event_lines() const {
    return recorder_ ? recorder_->lines() : std::vector<std::string>{};
}

void AudioSystem::clear_events() {
    if (recorder_) recorder_->clear();
}

// ---- listener -------------------------------------------------------------------
void AudioSystem::set_listener_paused(bool paused) {
    if (paused == listener_paused_) return;
    listener_paused_ = paused;
    sync_silence();
}

bool AudioSystem::silent() const { return listener_paused_ || engine_.time().suspended(); }

void AudioSystem::sync_silence() {
    if (silent() == output_silent_) return;
    output_silent_ = silent();
    output_->set_listener_paused(output_silent_);
}

AudioListener* AudioSystem::active_listener() const {
    // The listener added last wins; when it is removed, the one enabled before it hears again.
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
        if (AudioListener* l = it->get()) return l;
    return nullptr;
}

void AudioSystem::add_listener(AudioListener& listener) {
    // The listener's own entry goes first, so adding it twice neither warns about itself nor
    // leaves a duplicate, and it moves to the end, where it takes over.
    std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return r == nullptr || r.get() == &listener; });
    if (AudioListener* other = active_listener())
        engine_.log().warning(fmt::format("two audio listeners are enabled ('{}' and '{}'); '{}' hears",
                                          other->game_object().path(), listener.game_object().path(),
                                          listener.game_object().path()));
    listeners_.emplace_back(listener);
}

void AudioSystem::remove_listener(AudioListener& listener) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return r == nullptr || r.get() == &listener; });
}

// ---- mixing ---------------------------------------------------------------------
VoiceMix AudioSystem::mix_of(const AudioSource& s, float volume_scale) const {
    const float blend = std::clamp(s.spatialBlend, 0.f, 1.f);
    // These stay 0 when there is no listener, so a fully 3D source is then silent while the 2D
    // share of a blended one is still heard.
    float falloff = 0.f, pan = 0.f;
    if (blend > 0.f)
        if (const AudioListener* l = active_listener()) {
            const vec3 ears = l->game_object().position();
            const vec3 offset = s.game_object().position() - ears;
            const float d = glm::length(offset);
            falloff = distance_falloff(s.rolloff, s.minDistance, s.maxDistance, d);
            // The distance check avoids dividing by zero when source and listener share a spot.
            // With right = (1,0,0), an offset of (3,0,4) has d = 5 and gives a pan of 0.6 at blend
            // 1, or 0.3 at blend 0.5.
            if (d > 1e-4f) pan = blend * glm::dot(offset / d, l->game_object().right());
        }
    // The source volume is clamped before scaling: volume 2 with scale 0.5 gives 0.5, not 1.
    const float volume = std::clamp(s.volume, 0.f, 1.f) * std::max(volume_scale, 0.f);
    return {heard_volume(volume, blend, falloff), pan};
}

// ---- voices ---------------------------------------------------------------------
void AudioSystem::start(AudioSource& source, std::shared_ptr<const AudioClip> clip, bool one_shot,
                        float volume_scale) {
    Voice v;
    v.id = next_id_++;
    v.source = Ref<AudioSource>(source);
    v.clip = std::move(clip);
    v.one_shot = one_shot;
    v.volume_scale = std::max(volume_scale, 0.f);
    v.paused = source.paused_;
    // frame() compares this with the current frame number and skips the first advance when they
    // match.
    v.started_frame = engine_.time().frame_count();
    v.mix = mix_of(source, v.volume_scale);

    VoiceStart s;
    s.id = v.id;
    s.clip = v.clip;
    s.object = &source.game_object();
    s.position = source.game_object().position();
    s.mix = v.mix;
    s.pitch = playback_rate(source.pitch);
    s.one_shot = one_shot;
    s.loop = !one_shot && source.loop;
    s.spatial = source.spatialBlend > 0.f;
    s.silenced = silent();
    if (s.spatial && !active_listener() && !warned_no_listener_) {
        warned_no_listener_ = true;
        engine_.log().warning(fmt::format("no audio listener is enabled: 3D sound such as '{}' on '{}' is silent",
                                          v.clip->name, source.game_object().path()));
    }
    output_->play(s);
    // Sent after play(), since the output finds a voice by its id and does not know it before
    // then.
    if (v.paused) output_->set_paused(v.id, true);
    voices_.push_back(std::move(v));
}

void AudioSystem::end_voice(std::size_t index, VoiceEnd why) {
    // The id is copied because the erase destroys the voice. Later voices shift down one index, so
    // a caller looping over the list must look at the same index again.
    const VoiceId id = voices_[index].id;
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
    output_->stop(id, why);
}

void AudioSystem::end_all(AudioSource& source, VoiceEnd why) {
    for (std::size_t i = 0; i < voices_.size();)
        if (voices_[i].source.get() == &source) end_voice(i, why);
        else ++i;
    if (why != VoiceEnd::cut) remove_if_done(&source);
}

void AudioSystem::remove_if_done(AudioSource* source) {
    if (!source || !source->remove_when_done_ || sounding(*source)) return;
    engine_.destroy(source->game_object());
}

void AudioSystem::pause_all(const AudioSource& source, bool paused) {
    // Voices already in the wanted state are skipped, so the output gets one call per real change.
    for (Voice& v : voices_)
        if (v.source.get() == &source && v.paused != paused) {
            v.paused = paused;
            output_->set_paused(v.id, paused);
        }
}

void AudioSystem::rewind(const AudioSource& source) {
    for (Voice& v : voices_)
        if (v.source.get() == &source && !v.one_shot) {
            v.time = 0.0;
            output_->rewind(v.id);
        }
}

bool AudioSystem::sounding(const AudioSource& source) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source.get() == &source; });
}

double AudioSystem::own_clip_time(const AudioSource& source) const {
    for (const Voice& v : voices_)
        if (v.source.get() == &source && !v.one_shot) return v.time;
    return 0.0;
}

std::vector<AudioSystem::VoiceState> AudioSystem::voices() const {
    std::vector<VoiceState> out;
    out.reserve(voices_.size());
    for (const Voice& v : voices_)
        out.push_back({v.id, v.clip->name, v.source.get(), v.one_shot, v.paused, v.time,
                       silent() ? VoiceMix{0.f, v.mix.pan} : v.mix});
    return out;
}

void AudioSystem::frame(float) {
    // Unscaled on purpose: see the header.
    const double dt = engine_.time().unscaled_frame_time();
    const std::int64_t frame = engine_.time().frame_count();
    sync_silence(); // an advert may have covered or uncovered the game
    const bool quiet = output_silent_;
    for (std::size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        AudioSource* src = v.source.get();
        if (!src) {
            // Its source went without its hooks running (engine shutdown).
            end_voice(i, VoiceEnd::destroyed);
            continue;
        }
        // While silent, paused or in its starting frame, a voice keeps its time and cannot end.
        if (!quiet && !v.paused && v.started_frame != frame) {
            v.time += dt * playback_rate(src->pitch);
            const double length = v.clip->length;
            // A clip of length 0 meets this on its first advance and, even with loop set, ends
            // there, because fmod needs a length above 0.
            if (v.time + end_slack >= length) {
                if (!v.one_shot && src->loop && length > 0.0) {
                    // The overshoot carries into the next round: length 2, time 1.9 and a step of
                    // 0.25 give 2.15, which wraps to 0.15. A time of 1.9999995 counts as reached
                    // but fmod leaves it as it is, so the next line turns it into 0; otherwise the
                    // same end would count again a frame later.
                    v.time = std::fmod(v.time, length);
                    if (length - v.time <= end_slack) v.time = 0.0;
                } else {
                    end_voice(i, VoiceEnd::ended);
                    // The voice reference v is dead after end_voice(), so only src is used from
                    // here. The index stays put because the next voice has moved into it.
                    remove_if_done(src);
                    continue;
                }
            }
        }
        // Mixes are left alone during silence; the first audible frame compares against the last
        // sent one and catches up.
        if (!quiet) {
            const VoiceMix m = mix_of(*src, v.volume_scale);
            if (!same_mix(m, v.mix)) {
                v.mix = m;
                output_->set_mix(v.id, m);
            }
        }
        ++i;
    }
}

// ---- one clip at a point ----------------------------------------------------------
GameObject* AudioSystem::play_clip_at_point(const AssetRef<AudioClip>& clip, vec3 position, float volume) {
    if (!clip) {
        engine_.log().warning(fmt::format("play clip at point: no clip{}",
                                          clip.name.empty() ? "" : fmt::format(" ('{}' is not loaded)", clip.name)));
        return nullptr;
    }
    GameObject& carrier = engine_.create_object(fmt::format("Sound at point ({})", clip->name));
    // Position and settings come before play(), because start() works out the first mix and the
    // place from them.
    carrier.set_position(position);
    auto* s = carrier.add_component<AudioSource>();
    s->clip = clip;
    s->volume = volume;
    s->spatialBlend = 1.f;
    s->remove_when_done_ = true;
    s->play();
    return &carrier;
}

GameObject* play_clip_at_point(Engine& engine, const AssetRef<AudioClip>& clip, vec3 position, float volume) {
    AudioSystem* a = engine.system<AudioSystem>();
    return a ? a->play_clip_at_point(clip, position, volume) : nullptr;
}

ENGINE_SYSTEM(AudioSystem, 40);

namespace {
const bool audio_recorder_registered = register_recorder("audio", [](Engine& e) {
    const AudioSystem* a = e.system<AudioSystem>();
    return a ? a->event_lines() : std::vector<std::string>{};
});
} // namespace

} // namespace engine
