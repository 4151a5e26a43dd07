#pragma once
// MixerOutput: the sound-device form of AudioOutput, on SDL_mixer. Each
// voice gets a mixer channel; clips are decoded once, on first play, and kept
// for the output's lifetime. The audio system stays in charge of timing: it
// says when a voice ends, and the channel is halted then.
//
// It opens the audio subsystem on its own, so it works with or without a
// window. Clips made in code (no file) and clips the mixer cannot decode play
// silently, with one log line per clip. A voice's pitch (playback rate) is
// applied when it starts: the clip is resampled once per rate, quantised to
// 1/32, and the copy kept, so playing it again costs nothing. A rate change
// while a voice sounds is heard from its next start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"

namespace engine {

class Log;

// Opens the default sound device (SDL_AUDIODRIVER chooses the driver). Null
// when there is none; `error` then says why in one line.
std::unique_ptr<AudioOutput> open_mixer_output(Log& log, std::string& error);

// Interleaved 16-bit frames played `rate` times as fast: frame_count / rate
// frames (at least one), linearly interpolated. Empty for no input.
std::vector<std::int16_t> resample_for_pitch(const std::int16_t* frames, std::size_t frame_count, int channels,
                                             float rate);

} // namespace engine
