// The sound-device output on SDL's dummy driver: real mixer channels, no
// speakers needed.
#include "platform/audio/mixer_output.h"

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"

namespace engine {
namespace {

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
    EXPECT_EQ(Mix_Playing(-1), 40);
    gun.pause();
    EXPECT_EQ(Mix_Paused(-1), 40);
    gun.unpause();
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
    ASSERT_EQ(Mix_Playing(-1), 0);
    radio.clip = clip("music_menu");
    radio.play();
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

TEST_F(MixerOutputTest, NoDeviceFallsBackToSilenceWithOneLine) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(audio.use_sound_device());
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(e.log().contains("the game runs silent"));
    // The recorder goes on as before.
    AudioSource& s = source("Speaker");
    s.clip = clip("shot_rifle");
    s.play();
    ASSERT_EQ(audio.events().size(), 1u);
}

} // namespace
} // namespace engine
