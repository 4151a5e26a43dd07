#pragma once
// AudioOutput: where the audio system's voices go. The system decides what
// plays, for how long and how loud; an output only makes it audible. The
// headless form (AudioRecorder) writes down what it is told; a device
// backend maps voices to mixer channels (play = start a channel with the
// clip's file, stop = halt it, set_mix = channel volume and panning).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace engine {

struct AudioClip;
class GameObject;

using VoiceId = std::uint32_t;

// Volume heard (0..1, falloff included) and left/right pan (-1..1).
struct VoiceMix {
    float volume = 1.f;
    float pan = 0.f;
};

struct VoiceStart {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    // The source's object, for records and messages: an output that keeps
    // its path reads it here, while the voice starts.
    const GameObject* object = nullptr;
    vec3 position{0.f};   // world position of the source at the start
    VoiceMix mix;
    float pitch = 1.f;    // playback rate
    bool one_shot = false; // overlaps what the source plays; false: the source's own clip
    bool loop = false;
    bool spatial = false;  // has a 3D part (spatial blend above 0)
    bool silenced = false; // started while the listener is paused
};

// Why a voice stopped sounding.
enum class VoiceEnd : std::uint8_t {
    cut,       // the source started its clip again (Play)
    stopped,   // Stop
    ended,     // reached the end of its clip
    disabled,  // the source or its object was switched off
    destroyed, // the source or its object was destroyed
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(const VoiceStart& voice) = 0;
    virtual void stop(VoiceId id, VoiceEnd why) = 0;
    // Sent when the mix changes, at most once per frame per voice.
    virtual void set_mix(VoiceId id, VoiceMix mix) = 0;
    // The source's own pause; independent of the listener pause.
    virtual void set_paused(VoiceId id, bool paused) = 0;
    // Back to the start of the clip.
    virtual void rewind(VoiceId id) = 0;
    // While set, nothing is heard and no voice advances.
    virtual void set_listener_paused(bool paused) = 0;
};

} // namespace engine
