// The sound-device output on SDL's dummy driver: real mixer channels, no
// speakers needed.
#include "platform/audio/internal/mixer_output.h"

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"

namespace engine {
namespace {

// Each test gets a fresh engine and log. The engine is built before SetUp() runs, but the device
// is opened later, by use_sound_device(), so the driver name is set in time.
class MixerOutputTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    AudioSystem& audio = *e.system<AudioSystem>();

    AssetRef<AudioClip> clip(const std::string& name) {
        std::string error;
        auto c = e.assets().get<AudioClip>(name, error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    AudioSource& source(const std::string& name) {
        auto* s = e.create_object(name).add_component<AudioSource>();
        s->playOnAwake = false;
        return *s;
    }
    // Counts log lines with "audio:" anywhere in them, each once, since the engine was made; the
    // expected numbers are totals, not new lines.
    int warnings() {
        int n = 0;
        for (const auto& l : e.log().lines()) n += l.find("audio:") != std::string::npos;
        return n;
    }
};

TEST_F(MixerOutputTest, VoicesMapToChannelsThatPauseStopAndGrow) {
    ASSERT_TRUE(audio.use_sound_device());
    EXPECT_EQ(audio.recorder(), nullptr);
    AudioSource& gun = source("Gun");
    const auto music = clip("music_game");
    // More overlapping one-shots than the first channel pool holds.
    for (int i = 0; i < 40; ++i) gun.play_one_shot(music);
    // Channel -1 asks for a count over all channels. Mix_Playing counts paused ones too, so
    // pausing is checked through Mix_Paused.
    EXPECT_EQ(Mix_Playing(-1), 40);
    gun.pause();
    EXPECT_EQ(Mix_Paused(-1), 40);
    gun.unpause();
    // The source is unpaused first, so the 40 paused channels counted next come from the listener
    // pause alone.
    audio.set_listener_paused(true);
    EXPECT_EQ(Mix_Paused(-1), 40);
    audio.set_listener_paused(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    gun.stop();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(warnings(), 0);
}

TEST_F(MixerOutputTest, StoppingAVoiceWhoseChannelWasReusedLeavesTheNewOneAlone) {
    ASSERT_TRUE(audio.use_sound_device());
    AudioSource& menu = source("Menu");
    AudioSource& radio = source("Radio");
    menu.clip = clip("ui_click");
    menu.play();
    // The click ends on the device before the game's own clock says so.
    for (int i = 0; i < 100 && Mix_Playing(-1) > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait gives up after 100 sleeps of 10 ms, about a second. Unless the click's channel is
    // free by now, the reuse below is not tested.
    ASSERT_EQ(Mix_Playing(-1), 0);
    radio.clip = clip("music_menu");
    radio.play();
    // This late stop must not halt a channel by its number alone, or the radio's music would end
    // and the count would drop to 0.
    menu.stop();
    EXPECT_EQ(Mix_Playing(-1), 1);
    radio.rewind();
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(MixerOutputTest, ClipsWithoutAFilePlaySilentlyWithOneLine) {
    ASSERT_TRUE(audio.use_sound_device());
    AudioSource& s = source("Speaker");
    const AssetRef<AudioClip> made{"tone", make_audio_clip("tone", 1.f)};
    s.play_one_shot(made);
    s.play_one_shot(made);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(s.is_playing()); // the game's view of it is unchanged
}

// The chunk sounding on the only busy channel, or null.
Mix_Chunk* playing_chunk() {
    // Passing -1 reads the number of channels without changing it.
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
        if (Mix_Playing(ch)) return Mix_GetChunk(ch);
    return nullptr;
}

TEST_F(MixerOutputTest, PitchedVoicesPlayAResampledCopyWhoseLengthFollowsTheRate) {
    ASSERT_TRUE(audio.use_sound_device());
    AudioSource& s = source("Gun");
    s.clip = clip("shot_rifle");
    s.play();
    // The chunk heard before a pitch is set is the yardstick for the lengths and pointers compared
    // below.
    Mix_Chunk* own = playing_chunk();
    ASSERT_TRUE(own);
    s.stop();
    struct Case {
        float pitch;
        double length; // of the clip's own
    } cases[] = {{2.f, 0.5}, {0.5f, 2.0}, {1.5f, 1.0 / 1.5}, {1.01f, 1.0} /* rounds to the clip itself */};
    for (const Case& c : cases) {
        s.pitch = c.pitch;
        s.play();
        Mix_Chunk* heard = playing_chunk();
        ASSERT_TRUE(heard) << c.pitch;
        // alen is in bytes, so a ratio is compared: at pitch 1.5 the copy has 1 / 1.5, about
        // 0.667, of the original's bytes. The tolerance leaves room for rounding to whole frames.
        EXPECT_NEAR(static_cast<double>(heard->alen) / own->alen, c.length, 0.001) << c.pitch;
        // Compares pointers: the 1.01 case must play the clip's own chunk, the other rates a
        // separate one.
        EXPECT_EQ(heard == own, c.length == 1.0) << c.pitch;
        // The same rate again reuses the copy made the first time.
        s.play();
        EXPECT_EQ(playing_chunk(), heard) << c.pitch;
        s.stop();
    }
    EXPECT_EQ(warnings(), 0);
}

// Output frame i is read at position i * rate. At rate 0.5, frame 1 falls halfway between 0 and
// 100 and gives 50, while frame 15 falls at 7.5, past the last input frame, so 700 is repeated. At
// rate 3, 8 / 3 leaves two whole frames, read at 0 and 3.
TEST(PitchResampling, FramesAreReadAtTheRateAndInterpolated) {
    const std::vector<std::int16_t> mono{0, 100, 200, 300, 400, 500, 600, 700};
    const std::vector<std::int16_t> stereo{0, -10, 100, -110, 200, -210, 300, -310};
    struct Case {
        const char* what;
        const std::vector<std::int16_t>& in;
        int channels;
        float rate;
        std::vector<std::int16_t> out;
    } cases[] = {
        {"twice as fast", mono, 1, 2.f, {0, 200, 400, 600}},
        {"half speed", mono, 1, 0.5f, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 700}},
        {"stereo keeps its pairs", stereo, 2, 2.f, {0, -10, 200, -210}},
        {"a part frame at the end is dropped", mono, 1, 3.f, {0, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resample_for_pitch(c.in.data(), c.in.size() / static_cast<std::size_t>(c.channels), c.channels,
                                     c.rate),
                  c.out)
            << c.what;
    EXPECT_TRUE(resample_for_pitch(nullptr, 0, 1, 2.f).empty());
    // A third of a frame would round down to nothing, yet one frame is still expected.
    EXPECT_EQ(resample_for_pitch(mono.data(), 1, 1, 3.f).size(), 1u);
}

TEST_F(MixerOutputTest, NoDeviceFallsBackToSilenceWithOneLine) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(audio.use_sound_device());
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(e.log().contains("the game runs silent"));
    // The recorder goes on as before.
    AudioSource& s = source("Speaker");
    s.clip = clip("shot_rifle");
    s.play();
    // The play is still recorded after the failed switch, whereas a successful one leaves
    // recorder() null.
    ASSERT_EQ(audio.events().size(), 1u);
}

} // namespace
} // namespace engine
