/*
 * Runs small JSON scenes in a real engine to check when PlayVoice activates its lines and what
 * SoundManager and an animator state send to the audio recorder. Time moves only through
 * run_frames with steps of 0.02 s, so a wait in seconds becomes an exact frame number. Timing is
 * read from the active flags of the line objects, sounds from the recorder's text lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/play_voice.h"
#include "audio/sound_manager.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/scene/scene_manager.h"

namespace {

// GoogleTest builds a new fixture for each test, so the engine, its clock and its recorders start
// afresh.
struct VoiceAndCues : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};

    // ASSERT_TRUE needs a function returning void, and when it fails it leaves this helper, not
    // the test that called it.
    void load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(json, "voice test", &error)) << error;
    }
    std::vector<std::string> audio_lines() {
        std::vector<std::string> out;
        EXPECT_TRUE(engine::read_recorder(e, "audio", out));
        return out;
    }
    // The frame (counted from the first) in which each line became active.
    std::vector<int> activation_frames(int frames) {
        // -1 stays for a line that never became active. Frames run one at a time, and the check
        // for a negative entry keeps the first frame seen.
        std::vector<int> at(7, -1);
        for (int f = 1; f <= frames; ++f) {
            e.run_frames(1, 0.02f);
            for (int n = 0; n < 7; ++n)
                if (at[n] < 0 && e.find_path("Voice/Line" + std::to_string(n + 1))->active_self()) at[n] = f;
        }
        return at;
    }
};

// Builds a PlayVoice object with seven inactive children, Line1 to Line7. waits must hold at least
// seven entries, since waits[n - 1] is read for n from 1 to 7.
std::string voice_scene(const std::vector<float>& waits) {
    std::string fields, children;
    for (int n = 1; n <= 7; ++n) {
        const std::string s = std::to_string(n);
        // The leading comma lets the fields follow the "type" entry directly.
        fields += ", \"Sound" + s + "\": \"Voice/Line" + s + "\", \"waitForSound" + s +
                  "\": " + std::to_string(waits[n - 1]);
        children += std::string(n > 1 ? "," : "") + "{\"name\": \"Line" + s + "\", \"active\": false}";
    }
    return R"({"objects": [{"name": "Voice", "components": [{"type": "PlayVoice")" + fields +
           "}], \"children\": [" + children + "]}]}";
}

TEST_F(VoiceAndCues, LinesFollowTheTimetable) {
    // Waits of 2 s: lines at 2, 4, ... 14 s (frame 1 is the start-up frame, so
    // a wait of 2 s ends in frame 101). A wait of 0 is one frame later.
    load(voice_scene({2, 2, 2, 2, 2, 0, 2}));
    EXPECT_EQ(activation_frames(700), (std::vector<int>{101, 201, 301, 401, 501, 502, 602}));
}

TEST_F(VoiceAndCues, APausedGameHoldsTheNextLine) {
    load(voice_scene({1, 1, 1, 1, 1, 1, 1}));
    e.run_frames(60, 0.02f);
    ASSERT_TRUE(e.find_path("Voice/Line1")->active_self());
    e.time().set_time_scale(0.f);
    e.run_frames(200, 0.02f);
    EXPECT_FALSE(e.find_path("Voice/Line2")->active_self());
    e.time().set_time_scale(1.f);
    e.run_frames(45, 0.02f);
    EXPECT_TRUE(e.find_path("Voice/Line2")->active_self());
    // Deactivating the player object stops the chain where it is.
    e.find_path("Voice")->set_active(false);
    e.run_frames(200, 0.02f);
    EXPECT_FALSE(e.find_path("Voice/Line3")->active_self());
}

TEST_F(VoiceAndCues, CuesOverlapAndStateSoundsCutOff) {
    load(R"({"objects": [
      {"name": "Menu", "components": [{"type": "AudioSource", "playOnAwake": false},
        {"type": "SoundManager", "clickSound": "beep", "pickupSound": "shot"}]},
      {"name": "Bunny", "components": [{"type": "AudioSource", "clip": "music_loop"},
        {"type": "Animator", "parameters": ["legs: int"], "states": ["Idle: legs == 0", "Walk: legs == 1 @ Steps"]}],
       "children": [{"name": "Steps", "components": [{"type": "PlaySoundScript", "soundClip": "shot"}]}]}
    ]})");
    // One frame lets the components start before the cues are called.
    e.run_frames(1, 0.02f);
    auto* cues = e.find_path("Menu")->get_component<SoundManager>();
    cues->Click();
    cues->Click();
    e.find_path("Bunny")->get_component<engine::Animator>()->set_integer("legs", 1);
    e.run_frames(1, 0.02f);
    const auto lines = audio_lines();
    // Both clicks fall in the same frame and both must be recorded; the second does not replace
    // the first.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "oneshot beep on Menu volume 1.00"), 2) << ::testing::PrintToString(lines);
    // The script sits on the child Steps, but the sound is recorded on Bunny, which has the
    // AudioSource, and as "play", not "oneshot".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "play shot on Bunny volume 1.00"), lines.end())
        << ::testing::PrintToString(lines);
}

} // namespace
