/*
 * Plays voices through SDL_mixer, whose numbered channels are a limited pool that voices borrow. A
 * clip is decoded once into a chunk, resampled if its pitch asks for it, and put on a free
 * channel; later calls find the voice by id and touch the channel only while that voice still owns
 * it. Chunks stay cached until the output is destroyed. Opening the device comes first:
 * open_mixer_output() sets up the SDL audio state that the output's destructor closes again.
 */
#include "platform/audio/internal/mixer_output.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include "platform/audio/audio_clip.h"
#include "platform/core/file_read.h"
#include "platform/core/log.h"

namespace engine {

namespace {

constexpr int device_rate = 44100;
constexpr int device_chunk = 1024;  // samples per callback: ~23 ms of latency
constexpr int first_channels = 32;
constexpr int max_channels = 256;   // past this a new voice is dropped, not the game
// Pitch is quantised to 1/32 (about half a semitone) so a clip played at
// slightly different rates shares its resampled copies; past this many
// copies a new rate plays at the clip's own one.
constexpr int pitch_steps_per_unit = 32;
constexpr std::size_t max_pitched_chunks = 128;

class MixerOutput final : public AudioOutput {
public:
    explicit MixerOutput(Log& log) : log_(log) {
        // SDL_mixer answers with the number of channels it really has, so the owner table matches
        // it even if it is not the number asked for.
        owner_.assign(static_cast<std::size_t>(Mix_AllocateChannels(first_channels)), 0);
    }

    ~MixerOutput() override {
        // Channels are halted before any chunk is freed, and chunks are freed while the mixer is
        // still open. Other maps repeat the pointers in chunks_, so decoded chunks are freed
        // through chunks_ alone.
        Mix_HaltChannel(-1);
        for (auto& [key, p] : pitched_) Mix_FreeChunk(p.chunk); // the samples are ours, freed below
        for (auto& [path, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void play(const VoiceStart& v) override {
        if (!v.clip) return;
        Mix_Chunk* chunk = pitched(chunk_for(v.clip), v.pitch, *v.clip);
        if (!chunk) return; // silent, already said why
        // Loop count -1 repeats until halted, 0 plays once. With the pool full, free_channel()
        // gives -1, which SDL_mixer reads as any free channel; finding none, it returns -1 too.
        int ch = Mix_PlayChannel(free_channel(), chunk, v.loop ? -1 : 0);
        if (ch < 0) {
            if (!warned_full_) {
                warned_full_ = true;
                log_.warning(fmt::format("audio: no mixer channel for '{}': {}", v.clip->name, Mix_GetError()));
            }
            return;
        }
        const auto slot = static_cast<std::size_t>(ch);
        // Taking the slot also cuts off a voice that finished here earlier: its later calls fail
        // owns() and leave this sound alone.
        owner_[slot] = v.id;
        voices_[v.id] = Playing{ch, chunk, v.loop, false, v.mix};
        apply_mix(ch, v.mix);
        // The voice's own paused state starts false; AudioSystem sends set_paused() right after
        // play() when the source is paused.
        if (listener_paused_) Mix_Pause(ch);
    }

    void stop(VoiceId id, VoiceEnd) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        // Without the ownership test, stopping a voice that ran out by itself could halt the voice
        // now on its channel.
        if (owns(id, it->second.channel)) {
            Mix_HaltChannel(it->second.channel);
            owner_[static_cast<std::size_t>(it->second.channel)] = 0;
        }
        voices_.erase(it);
    }

    void set_mix(VoiceId id, VoiceMix mix) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        // Kept even when the channel is lost, since rewind() applies it to the channel it starts
        // on.
        it->second.mix = mix;
        if (owns(id, it->second.channel)) apply_mix(it->second.channel, mix);
    }

    void set_paused(VoiceId id, bool paused) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        // Recorded even during a listener pause, when the channel is left alone;
        // set_listener_paused(false) later reads it to decide whether to resume.
        it->second.paused = paused;
        if (!owns(id, it->second.channel) || listener_paused_) return;
        if (paused) Mix_Pause(it->second.channel);
        else Mix_Resume(it->second.channel);
    }

    void rewind(VoiceId id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Playing& p = it->second;
        // Halting leaves owner_ as it is, so the ownership test below still picks the same
        // channel. A voice whose sound had already run out gets a free one instead.
        if (owns(id, p.channel)) Mix_HaltChannel(p.channel);
        // Halting drops the channel's panning; the same channel is asked for
        // again so the voice keeps its place.
        const int ch = Mix_PlayChannel(owns(id, p.channel) ? p.channel : free_channel(), p.chunk, p.loop ? -1 : 0);
        // The voice is forgotten when no channel is left; further calls for its id do nothing.
        if (ch < 0) {
            voices_.erase(it);
            return;
        }
        p.channel = ch;
        owner_[static_cast<std::size_t>(ch)] = id;
        apply_mix(ch, p.mix);
        if (p.paused || listener_paused_) Mix_Pause(ch);
    }

    void set_listener_paused(bool paused) override {
        listener_paused_ = paused;
        for (const auto& [id, p] : voices_) {
            if (!owns(id, p.channel)) continue;
            // Lifting the listener pause resumes only voices that are not paused themselves, so a
            // source paused before or during it stays quiet.
            if (paused) Mix_Pause(p.channel);
            else if (!p.paused) Mix_Resume(p.channel);
        }
    }

private:
    struct Playing {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        bool loop = false;
        bool paused = false;
        VoiceMix mix;
    };

    // A channel that finished by itself may since carry another voice.
    bool owns(VoiceId id, int channel) const {
        return channel >= 0 && static_cast<std::size_t>(channel) < owner_.size() &&
               owner_[static_cast<std::size_t>(channel)] == id;
    }

    // A channel nobody owns or whose sound has finished; grows the pool.
    int free_channel() {
        // Mix_Playing also counts paused channels as playing, so a paused voice keeps its channel.
        // An owner entry may outlive its sound, which is why a finished channel can be taken
        // although its owner is not 0.
        for (std::size_t i = 0; i < owner_.size(); ++i)
            if (owner_[i] == 0 || !Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
        const std::size_t now = owner_.size();
        if (now >= static_cast<std::size_t>(max_channels)) return -1;
        // Doubles the pool up to the limit: 32, 64, 128, 256. The old size is the index of the
        // first new channel.
        const int grown = Mix_AllocateChannels(static_cast<int>(std::min<std::size_t>(now * 2, max_channels)));
        owner_.resize(static_cast<std::size_t>(grown), 0);
        return static_cast<std::size_t>(grown) > now ? static_cast<int>(now) : -1;
    }

    static void apply_mix(int channel, VoiceMix mix) {
        // Scales to SDL_mixer's whole-number volume, where MIX_MAX_VOLUME is 128: 0.5 becomes 64.
        Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(mix.volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
        // Linear pan: the far side fades, the near side stays at full.
        const float pan = std::clamp(mix.pan, -1.f, 1.f);
        // A pan of 0.5, to the right, gives left 128 and right 255; a pan of 0 gives 255 on both
        // sides.
        const auto left = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f - pan)));
        const auto right = static_cast<Uint8>(std::lround(255.f * std::min(1.f, 1.f + pan)));
        Mix_SetPanning(channel, left, right);
    }

    // By clip first: no key string is built for a clip played before.
    Mix_Chunk* chunk_for(const std::shared_ptr<const AudioClip>& clip) {
        if (!clip) return nullptr;
        if (auto it = by_clip_.find(clip.get()); it != by_clip_.end()) return it->second.second;
        Mix_Chunk* chunk = chunk_for_file(*clip);
        // The entry holds the clip itself, not just its address: were the clip freed, a new one
        // could get the same address and play the wrong sound. Null chunks are stored too, so a
        // silent clip is looked up just once.
        by_clip_.emplace(clip.get(), std::make_pair(clip, chunk));
        return chunk;
    }

    Mix_Chunk* chunk_for_file(const AudioClip& c) {
        const AudioClip* clip = &c;
        // Clip objects with the same path share one decoded chunk. The prefix keeps a clip without
        // a file apart from a file whose path equals its name.
        const std::string key = clip->path.empty() ? "(code) " + clip->name : clip->path;
        if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        if (clip->path.empty()) {
            log_.info(fmt::format("audio: clip '{}' has no sound file; it plays silently", clip->name));
        } else {
            // Read again through the checked reader: the file may have been
            // swapped for a FIFO or a device since the clip was loaded.
            std::string bytes, error;
            if (read_regular_file(clip->path, FileKind::sound, bytes, error) != FileRead::ok) {
                log_.warning(fmt::format("audio: {}; it plays silently",
                                         error.empty() ? clip->path + ": no such file" : error));
            } else {
                // The decoded samples live in memory of the mixer's own, so bytes may go out of
                // scope afterwards; the final 1 makes the loader close the SDL_RWops.
                chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
                if (!chunk)
                    log_.warning(fmt::format("audio: {} cannot be decoded ({}); it plays silently", clip->path,
                                             Mix_GetError()));
            }
        }
        // A failure is stored as null, so the file is not read, nor the failure logged, again.
        chunks_.emplace(key, chunk);
        return chunk;
    }

    // The chunk resampled for `pitch`, made on first use and kept; the
    // chunk itself at pitch 1 (after quantising) or when it cannot be made.
    Mix_Chunk* pitched(Mix_Chunk* chunk, float pitch, const AudioClip& clip) {
        if (!chunk) return nullptr;
        // Pitch 1.01 gives 32.32, rounds to 32 and uses the clip's own chunk; 1.5 gives step 48.
        // The range runs from step 3 to step 96.
        const int step = static_cast<int>(std::lround(std::clamp(pitch, 0.1f, 3.f) * pitch_steps_per_unit));
        if (step == pitch_steps_per_unit) return chunk;
        const auto key = std::make_pair(chunk, step);
        if (auto it = pitched_.find(key); it != pitched_.end()) return it->second.chunk;
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // The resampler reads 16-bit samples in native byte order, so any other device format
        // falls back to the unchanged chunk.
        const bool device_ok = Mix_QuerySpec(&frequency, &format, &channels) && format == AUDIO_S16SYS && channels > 0;
        if (!device_ok || pitched_.size() >= max_pitched_chunks) {
            if (!warned_pitch_) {
                warned_pitch_ = true;
                log_.info(fmt::format("audio: '{}' plays at its own rate: {}", clip.name,
                                      device_ok ? "no room for another pitched copy"
                                                : "the device's sample format cannot be resampled here"));
            }
            return chunk;
        }
        Pitched p;
        const auto* in = reinterpret_cast<const std::int16_t*>(chunk->abuf);
        // alen counts bytes and a frame holds one sample per channel: 176400 bytes in stereo are
        // 44100 frames.
        const std::size_t frames = chunk->alen / (sizeof(std::int16_t) * static_cast<std::size_t>(channels));
        p.samples = resample_for_pitch(in, frames, channels, static_cast<float>(step) / pitch_steps_per_unit);
        // The mixer does not copy this buffer, so the samples must live as long as the chunk; both
        // are kept in one cache entry.
        p.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(p.samples.data()),
                                    static_cast<Uint32>(p.samples.size() * sizeof(std::int16_t)));
        if (!p.chunk) return chunk;
        return pitched_.emplace(key, std::move(p)).first->second.chunk;
    }

    struct Pitched {
        Mix_Chunk* chunk = nullptr;         // points into samples
        std::vector<std::int16_t> samples;  // a vector's buffer stays put when the entry moves
    };

    Log& log_;
    std::unordered_map<const AudioClip*, std::pair<std::shared_ptr<const AudioClip>, Mix_Chunk*>> by_clip_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::map<std::pair<Mix_Chunk*, int>, Pitched> pitched_;
    // A voice that runs out on its channel stays listed here until stop() or a failed rewind()
    // removes it.
    std::unordered_map<VoiceId, Playing> voices_;
    std::vector<VoiceId> owner_; // channel -> voice, 0 for none
    bool listener_paused_ = false;
    bool warned_full_ = false;
    bool warned_pitch_ = false;
};

} // namespace

// Changes pitch by changing length: the result plays at the device's own rate and lasts 1 / rate
// times as long. Bad input, including a NaN rate, gives an empty result.
std::vector<std::int16_t> resample_for_pitch(const std::int16_t* frames, std::size_t frame_count, int channels,
                                             float rate) {
    std::vector<std::int16_t> out;
    if (!frames || frame_count == 0 || channels <= 0 || !(rate > 0.f)) return out;
    const auto ch = static_cast<std::size_t>(channels);
    // Four frames at rate 2 give two, read at 0 and 2; three frames at rate 0.5 give six. At least
    // one frame is made, even for a single frame at rate 3.
    const auto out_frames = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(frame_count) / rate));
    out.resize(out_frames * ch);
    for (std::size_t i = 0; i < out_frames; ++i) {
        // Linear between the two source frames around the read position.
        const double at = static_cast<double>(i) * rate;
        // Both neighbours are held at the last frame: with three frames at rate 0.5, the final
        // read at 2.5 uses frame 2 twice instead of reading past the end.
        const std::size_t a = std::min(static_cast<std::size_t>(at), frame_count - 1);
        const std::size_t b = std::min(a + 1, frame_count - 1);
        const double t = at - static_cast<double>(a);
        for (std::size_t c = 0; c < ch; ++c) {
            const double v = frames[a * ch + c] * (1.0 - t) + frames[b * ch + c] * t;
            // A weighted mean of two 16-bit samples stays between them, so the narrowing cannot
            // overflow.
            out[i * ch + c] = static_cast<std::int16_t>(std::lround(v));
        }
    }
    return out;
}

// On failure returns null with the reason in error and undoes the steps already taken, so the
// caller can keep its current output.
std::unique_ptr<AudioOutput> open_mixer_output(Log& log, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = fmt::format("no sound device ({})", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(device_rate, AUDIO_S16SYS, 2, device_chunk) != 0) {
        // The message is copied before the shutdown calls, which could replace it.
        error = fmt::format("no sound device ({})", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerOutput>(log);
}

} // namespace engine
