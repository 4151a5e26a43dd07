/*
 * Checks the waits behind the reward buttons from the bottom up: the text of a remaining time, the
 * arithmetic that yields it, then four button components that use both. A press stores the device
 * clock, in ticks, as decimal text under a preference key; each frame the component compares that
 * stamp with the clock and sets its button and label. The waits passed to the helpers are in
 * milliseconds and the remaining times in seconds. Game time plays no part, so the tests move the
 * device clock by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "menu/bullet_timer.h"
#include "menu/button_timer_script.h"
#include "menu/countdown.h"
#include "menu/timer_coin.h"
#include "menu/timer_health.h"
#include "platform/engine/engine.h"
#include "platform/device/device.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "state/saved_keys.h"

namespace {

// In clock ticks, like ms below, so both can be added to a stamp directly.
constexpr std::int64_t hour = 3600 * engine::ticks_per_second;
constexpr std::int64_t ms = engine::ticks_per_second / 1000;

// Rounding must come before the split into hours, minutes and seconds. 59.6 s becomes 60 and then
// 0:01:00; splitting first and rounding the seconds alone would show 0:00:60.
TEST(CountdownText, RoundsTheWholeTimeSoSecondsNeverReadSixty) {
    const struct {
        float remaining;
        const char* button;
        const char* chest;
    } cases[] = {
        {14400.f, "4:00:00s", "4h 00m 00s"},
        {3725.5f, "1:02:06s", "1h 02m 06s"}, // halves go up
        {14399.99f, "4:00:00s", "4h 00m 00s"}, // just after a press
        {59.6f, "0:01:00s", "0h 01m 00s"},
        {59.4f, "0:00:59s", "0h 00m 59s"},
        {4.99f, "0:00:05s", "0h 00m 05s"},
        {0.f, "0:00:00s", "0h 00m 00s"},
        {360000.f, "100:00:00s", "100h 00m 00s"}, // hours are not wrapped at a day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu::button_countdown_text(c.remaining), c.button) << c.remaining;
        EXPECT_EQ(menu::chest_countdown_text(c.remaining), c.chest) << c.remaining;
    }
    // The limit is 1e15 seconds: 277777777777 hours, 46 minutes and 40 seconds add up to exactly
    // that.
    EXPECT_EQ(menu::button_countdown_text(3.4e38f), "277777777777:46:40s"); // clamped, no overflow
}

// The arguments are now, press and the wait in milliseconds, while the result is in seconds:
// 14400000 ms is 4 h, and one hour after the press 3 h or 10800 s remain.
TEST(CountdownTime, RemainingTimeAndTheReadyBoundary) {
    const std::uint64_t press = static_cast<std::uint64_t>(engine::ticks_from_civil(2026, 12, 23, 10));
    EXPECT_FLOAT_EQ(menu::remaining_seconds(press + hour, press, 14400000.f), 10800.f);
    // Exactly 0 left still waits; one millisecond later it is over.
    EXPECT_FALSE(menu::wait_over(menu::remaining_seconds(press + 4 * hour, press, 14400000.f)));
    // One millisecond past the wait gives -0.001 s. Only a value below zero ends the wait, so the
    // button stays locked at exactly 0.
    EXPECT_TRUE(menu::wait_over(menu::remaining_seconds(press + 4 * hour + ms, press, 14400000.f)));
    // Less than a whole millisecond does not count.
    EXPECT_FALSE(menu::wait_over(menu::remaining_seconds(press + ms - 1, press, 0.f)));
    // A clock turned back before the press: the wait is over at once.
    EXPECT_TRUE(menu::wait_over(menu::remaining_seconds(press - hour, press, 14400000.f)));
}

// The whole text must be digits that fit in 64 bits. Anything else gives 0, a stamp so far in the
// past that the wait has long run out; damaged data therefore unlocks a button and cannot lock it
// for good.
TEST(CountdownTime, SavedTimesAreReadStrictly) {
    EXPECT_EQ(menu::saved_press_time("638700000000000000"), 638700000000000000u);
    // Covers empty text, letters, a digit prefix with a tail, a leading space, a sign, a fraction
    // and a number too large for the type.
    for (const char* bad : {"", "abc", "12ab", " 12", "-5", "1.5", "99999999999999999999999"})
        EXPECT_EQ(menu::saved_press_time(bad), 0u) << bad;
}

// One countdown button of each kind, each on its own object with its label.
struct CountdownButtons : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // A fixed start instead of the real clock keeps the expected labels and stamps the same on
    // every run.
    const std::int64_t t0 = engine::ticks_from_civil(2026, 12, 23, 10);

    // Runs before any scene is loaded, because the components compare saved stamps with the clock
    // as they start.
    CountdownButtons() { e.device().set_clock(t0); }

    // Preferences a test wants seen at start-up must be written before this call. Each component
    // type doubles as the object's name, so {0} also forms the label path, as in TimerCoin/Label.
    void load() {
        std::string objects;
        for (const char* type : {"TimerHealth", "TimerCoin", "BulletTimer", "ButtonTimerScript"})
            objects += fmt::format(R"({{"name": "{0}", "components": [{{"type": "Button"}},
                {{"type": "{0}", "chestTimer": "{0}/Label"}}],
                "children": [{{"name": "Label", "components": [{{"type": "Text"}}]}}]}},)",
                                   type);
        // Drops the comma after the last object, which JSON would reject.
        objects.pop_back();
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [)" + objects + "]}", "countdowns", &error)) << error;
    }
    engine::Button& button(const char* name) { return *e.find(name)->get_component<engine::Button>(); }
    std::string label(const char* name) { return e.find_path(std::string(name) + "/Label")->get_component<engine::Text>()->text; }
    void frames(int n) { e.run_frames(n, 0.02f); }
};

TEST_F(CountdownButtons, EachPressSavesItsOwnKeyAndCountsDownOnTheDeviceClock) {
    load();
    frames(1);
    EXPECT_TRUE(button("TimerCoin").interactable);
    EXPECT_EQ(label("TimerCoin"), "WATCH ADS");

    // Calls the handler directly and bypasses the Button, so the lock on the button is not what is
    // tested here.
    e.find("TimerCoin")->get_component<TimerCoin>()->ButtonClick2();
    EXPECT_EQ(e.prefs().get_string(key::LastButtonOpen2), std::to_string(t0));
    for (std::string_view other : {key::LastButtonOpen, key::LastButtonOpen1, key::LastButtonOpen3})
        EXPECT_FALSE(e.prefs().has_key(other)) << other;
    // Already locked before another frame runs, so a second press in the same frame finds the
    // button off.
    EXPECT_FALSE(button("TimerCoin").interactable);
    EXPECT_TRUE(button("TimerHealth").interactable);

    // A whole minute of game time moves nothing: the wait is on the device clock.
    frames(3000);
    EXPECT_EQ(label("TimerCoin"), "4:00:00s");
    // 1 h 2 min 5 s pass on the device: 4:00:00 - 1:02:05 = 2:57:55.
    e.device().advance_clock(hour + 2 * 60 * engine::ticks_per_second + 5 * engine::ticks_per_second);
    frames(1);
    EXPECT_EQ(label("TimerCoin"), "2:57:55s");
    EXPECT_FALSE(button("TimerCoin").interactable);

    // Set from t0 instead of advanced, to land one millisecond past the four hours whatever was
    // added before.
    e.device().set_clock(t0 + 4 * hour + ms);
    frames(1);
    EXPECT_TRUE(button("TimerCoin").interactable);
    EXPECT_EQ(label("TimerCoin"), "WATCH ADS");
}

// Four components share the countdown logic and differ in their key. If two used the same one, a
// press on one button would lock the other; here the coin button is left unpressed and must stay
// free.
TEST_F(CountdownButtons, MembersUseTheirOwnKeys) {
    load();
    frames(1);
    e.find("TimerHealth")->get_component<TimerHealth>()->ButtonClick();
    e.find("BulletTimer")->get_component<BulletTimer>()->ButtonClick3();
    e.find("ButtonTimerScript")->get_component<ButtonTimerScript>()->ButtonClick();
    EXPECT_EQ(e.prefs().get_string(key::LastButtonOpen1), std::to_string(t0));
    EXPECT_EQ(e.prefs().get_string(key::LastButtonOpen3), std::to_string(t0));
    EXPECT_EQ(e.prefs().get_string(key::LastButtonOpen), std::to_string(t0));
    EXPECT_FALSE(e.prefs().has_key(key::LastButtonOpen2));
    EXPECT_TRUE(button("TimerCoin").interactable);
}

TEST_F(CountdownButtons, StartUpResumesAWaitAndForgivesBadStamps) {
    // One of the four hours has passed, so the label resumes at 3:00:00 instead of starting over.
    e.prefs().set_string(key::LastButtonOpen1, std::to_string(t0 - hour)); // an hour ago
    // A stamp ahead of the clock counts as a finished wait; otherwise a clock once set forward
    // would lock the button until that time came.
    e.prefs().set_string(key::LastButtonOpen2, std::to_string(t0 + hour)); // in the future
    // Not a pure number, so it reads as 0 and the button is free.
    e.prefs().set_string(key::LastButtonOpen3, "12ab");                    // damaged
    load();
    frames(1);
    EXPECT_FALSE(button("TimerHealth").interactable);
    EXPECT_EQ(label("TimerHealth"), "3:00:00s");
    EXPECT_TRUE(button("TimerCoin").interactable);
    EXPECT_TRUE(button("BulletTimer").interactable);
    EXPECT_EQ(label("BulletTimer"), "WATCH ADS");
}

} // namespace
