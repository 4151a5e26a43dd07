/*
 * Turns requests on a source into calls on the engine's audio system, which holds the voices; the
 * source keeps its settings and the paused flag that new voices copy. Starting a sound first
 * checks that the source is enabled and has a clip, and logs a refusal. The enable and disable
 * hooks go through the same calls, and without an audio system nothing sounds.
 */
#include "platform/audio/audio_source.h"

#include <fmt/format.h>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"

namespace engine {

AudioSystem* AudioSource::audio() const { return engine().system<AudioSystem>(); }

void AudioSource::play() {
    if (!is_active_and_enabled()) {
        log().warning(fmt::format("AudioSource on '{}' cannot play while switched off", game_object().path()));
        return;
    }
    if (!clip) {
        log().warning(fmt::format("AudioSource on '{}' has no clip to play", game_object().path()));
        return;
    }
    AudioSystem* a = audio();
    if (!a) return;
    // Ending as cut, unlike the other reasons, leaves a play_clip_at_point carrier alive, so its
    // own play() does not remove it before the new voice starts.
    a->end_all(*this, VoiceEnd::cut);
    // Cleared before start(), which copies the flag into the new voice; otherwise a play after a
    // pause would begin paused.
    paused_ = false;
    a->start(*this, clip.asset, false, 1.f);
}

void AudioSource::play_one_shot(const AssetRef<AudioClip>& c, float volume_scale) {
    if (!is_active_and_enabled()) {
        log().warning(fmt::format("AudioSource on '{}' cannot play while switched off", game_object().path()));
        return;
    }
    if (!c) {
        log().warning(fmt::format("AudioSource on '{}': one-shot without a clip", game_object().path()));
        return;
    }
    // On a paused source the one-shot waits for unpause with the rest.
    if (AudioSystem* a = audio()) a->start(*this, c.asset, true, volume_scale);
}

void AudioSource::stop() {
    paused_ = false;
    if (AudioSystem* a = audio()) a->end_all(*this, VoiceEnd::stopped);
}

void AudioSource::pause() {
    if (paused_) return;
    paused_ = true;
    if (AudioSystem* a = audio()) a->pause_all(*this, true);
}

void AudioSource::unpause() {
    if (!paused_) return;
    paused_ = false;
    if (AudioSystem* a = audio()) a->pause_all(*this, false);
}

void AudioSource::rewind() {
    if (AudioSystem* a = audio()) a->rewind(*this);
}

bool AudioSource::is_playing() const {
    const AudioSystem* a = audio();
    return !paused_ && a && a->sounding(*this);
}

float AudioSource::playback_time() const {
    const AudioSystem* a = audio();
    return a ? static_cast<float>(a->own_clip_time(*this)) : 0.f;
}

void AudioSource::on_enabled() {
    // Testing the clip here keeps a source without one from logging a warning whenever it is
    // enabled.
    if (playOnAwake && clip) play();
}

void AudioSource::on_disabled() {
    // A pause does not outlast being switched off: one-shots started after the source is enabled
    // again do not begin paused.
    paused_ = false;
    if (AudioSystem* a = audio()) a->end_all(*this, being_destroyed() ? VoiceEnd::destroyed : VoiceEnd::disabled);
}

ENGINE_COMPONENT(AudioSource, "AudioSource") {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("spatialBlend", &AudioSource::spatialBlend);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
    t.field("rolloff", &AudioSource::rolloff);
    t.operation("Play", &AudioSource::play);
    t.operation("Stop", &AudioSource::stop);
    t.operation("Pause", &AudioSource::pause);
    t.operation("UnPause", &AudioSource::unpause);
    t.operation("Rewind", &AudioSource::rewind);
}

} // namespace engine
