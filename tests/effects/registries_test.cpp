/*
 * Checks the list of targets kept for the bunnies and the timer that removes its own object. Timer
 * tests set a tick count, step frames of 0.02 s and look the object up by name to see when it
 * disappears.
 */
#include <gtest/gtest.h>

#include "effects/targets_for_bunny.h"
#include "effects/timer_destroy.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

struct Registries : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    void frames(int n) { e.run_frames(n, 0.02f); }
};

// The list keeps registration order and does not filter duplicates, so code that walks it meets
// the player twice.
TEST_F(Registries, SameTargetRegisteredTwiceIsHeldTwice) {
    auto& holder = e.create_object("Targets");
    auto* reg = holder.add_component<targets_for_bunny>();
    auto& player = e.create_object("Player");
    auto& other = e.create_object("Other");
    reg->Add_Target(player);
    reg->Add_Target(other);
    reg->Add_Target(player);
    ASSERT_EQ(reg->bunny_targets.size(), 3u);
    EXPECT_EQ(reg->bunny_targets[0].get(), &player);
    EXPECT_EQ(reg->bunny_targets[1].get(), &other);
    EXPECT_EQ(reg->bunny_targets[2].get(), &player);
}

TEST_F(Registries, TimerRemovesAfterWholeSecondsOnly) {
    struct Case {
        int ticks;
        int gone_by_frame; // first frame count after which the object is gone
    };
    // 50 frames a second; removal happens at the end of the due frame.
    for (Case c : {Case{150, 51}, Case{250, 101}, Case{99, 1}, Case{1200, 601}}) {
        SCOPED_TRACE(c.ticks);
        engine::Engine fresh{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        auto& o = fresh.create_object("Carrier");
        o.add_component<timer_destroy>()->ticks = c.ticks;
        fresh.run_frames(c.gone_by_frame - 1, 0.02f);
        EXPECT_NE(fresh.find("Carrier"), nullptr);
        fresh.run_frames(1, 0.02f);
        EXPECT_EQ(fresh.find("Carrier"), nullptr);
    }
}

// B lists Y but leaves multipy_timer unset, so B goes alone while A takes X with it.
TEST_F(Registries, TimerTakesTheOthersAlongOnlyWhenAsked) {
    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
        {"name": "A", "components": [{"type": "timer_destroy", "ticks": 100, "multipy_timer": true,
                                       "to_destory": ["X"]}]},
        {"name": "B", "components": [{"type": "timer_destroy", "ticks": 100, "to_destory": ["Y"]}]},
        {"name": "X"}, {"name": "Y"}]})",
                                         "timers"));
    frames(52);
    EXPECT_EQ(e.find("A"), nullptr);
    EXPECT_EQ(e.find("X"), nullptr);
    EXPECT_EQ(e.find("B"), nullptr);
    EXPECT_NE(e.find("Y"), nullptr);
}

TEST_F(Registries, TicksWrittenBeforeStartUpWinOverTheTemplate) {
    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
        {"name": "Template", "active": false, "components": [{"type": "timer_destroy", "ticks": 100}]}]})",
                                         "carrier"));
    frames(1);
    engine::GameObject* copy = e.instantiate(*e.find_path("Template"), engine::vec3{0.f}, engine::quat_identity);
    ASSERT_NE(copy, nullptr);
    copy->set_name("Copy");
    copy->set_active(true);
    // Written after activation but before any frame has run, so the timer still picks it up: 2500
    // ticks are 25 s, or 1250 frames. The template's 100 would have removed the copy after about
    // 51.
    copy->get_component<timer_destroy>()->ticks = 2500;
    frames(1250);
    EXPECT_NE(e.find("Copy"), nullptr);
    frames(2);
    EXPECT_EQ(e.find("Copy"), nullptr);
}

} // namespace
