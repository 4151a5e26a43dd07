/*
 * Adds the listener to the AudioSystem when enabled and removes it when disabled; without an
 * AudioSystem both do nothing.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"

namespace engine {

void AudioListener::on_enabled() {
    if (auto* a = engine().system<AudioSystem>()) a->add_listener(*this);
}

void AudioListener::on_disabled() {
    if (auto* a = engine().system<AudioSystem>()) a->remove_listener(*this);
}

ENGINE_COMPONENT(AudioListener, "AudioListener") {}

} // namespace engine
