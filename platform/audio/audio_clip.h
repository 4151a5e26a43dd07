#pragma once
// AudioClip: a sound file's description, the asset behind audio sources.
// Names are files under assets/sounds (or the sounds the build makes, see
// app/tools/sound_gen.cpp): <name>.wav (PCM 8/16-bit or IEEE
// float 32-bit) or <name>.ogg (Vorbis or Opus; only the length is read here,
// decoding is the audio backend's job). Only headers are parsed: the
// headless build needs lengths, the window build's backend reads `path`.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class SampleFormat : std::uint8_t { pcm8, pcm16, float32, compressed };

struct AudioClip {
    static constexpr const char* asset_kind = "clip";

    std::string name;
    float length = 0.f;   // seconds
    int channels = 1;
    int frequency = 0;    // samples per second per channel
    std::uint64_t frames = 0; // sample frames (one sample per channel each)
    SampleFormat format = SampleFormat::pcm16;
    std::string path;     // the file it came from; empty for clips made in code
};

// A clip with just a name and a length (tests, generated sounds).
std::shared_ptr<const AudioClip> make_audio_clip(std::string name, float length_seconds, int channels = 1,
                                                 int frequency = 22050);

// Header parsers. `label` names the file in errors; on bad input they return
// null and say what is wrong in `error`.
std::shared_ptr<AudioClip> parse_wav_clip(std::string_view bytes, const std::string& label, std::string& error);
std::shared_ptr<AudioClip> parse_ogg_clip(std::string_view bytes, const std::string& label, std::string& error);

// Clip names are bare file names: no folders, no "..".
bool is_valid_clip_name(std::string_view name);

} // namespace engine
