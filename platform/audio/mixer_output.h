#pragma once
// MixerOutput: the sound-device form of AudioOutput, on SDL_mixer. Each
// voice gets a mixer channel; clips are decoded once, on first play, and kept
// for the output's lifetime. The audio system stays in charge of timing: it
// says when a voice ends, and the channel is halted then.
//
// It opens the audio subsystem on its own, so it works with or without a
// window. Clips made in code (no file) and clips the mixer cannot decode play
// silently, with one log line per clip. Playback rate (pitch) is not applied
// on the device: voices play at the clip's own rate.
#include <memory>
#include <string>

#include "platform/audio/audio_output.h"

namespace engine {

class Log;

// Opens the default sound device (SDL_AUDIODRIVER chooses the driver). Null
// when there is none; `error` then says why in one line.
std::unique_ptr<AudioOutput> open_mixer_output(Log& log, std::string& error);

} // namespace engine
