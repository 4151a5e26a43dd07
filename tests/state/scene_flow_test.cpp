#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"
#include "state/dont_destroy_on_load.h"

namespace {

// The shipped scenes, stepped by hand at 50 frames per second.
struct SceneFlow : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    SceneFlow() { DontDestroyOnLoad::created = false; }
    ~SceneFlow() override { DontDestroyOnLoad::created = false; }

    void frames(int n) { e.run_frames(n, 0.02f); }
    int count_named(std::string_view name) {
        int n = 0;
        for (engine::GameObject* r : e.root_objects())
            if (r->name() == name) ++n;
        return n;
    }
};

TEST_F(SceneFlow, SplashReachesMainMenuAfterTwoSeconds) {
    ASSERT_TRUE(e.scenes().load_now(e.scenes().first_scene()));
    frames(99);
    EXPECT_EQ(e.scenes().current_scene(), "Splash");
    frames(3);
    EXPECT_EQ(e.scenes().current_scene(), "MainMenu");
    EXPECT_TRUE(e.device().activity_indicator_running());
}

TEST_F(SceneFlow, SplashStillLeavesWhenTheScaleWasZero) {
    e.time().set_time_scale(0.f);
    ASSERT_TRUE(e.scenes().load_now("Splash"));
    frames(110);
    EXPECT_EQ(e.scenes().current_scene(), "MainMenu");
    EXPECT_FLOAT_EQ(e.time().time_scale(), 1.f);
}

TEST_F(SceneFlow, LoadingSceneGoesStraightToGameplay) {
    ASSERT_TRUE(e.scenes().load_now("LoadingScene"));
    frames(1);
    EXPECT_EQ(e.scenes().current_scene(), "GamePlay 1");
}

TEST_F(SceneFlow, OneSurvivorForTheLifeOfTheProcess) {
    ASSERT_TRUE(e.scenes().load_now("Splash"));
    frames(1);
    EXPECT_TRUE(e.log().contains("Dont destroy : Music"));
    // The main menu carries its own copy, which must go; so must a copy met
    // on a return to the splash scene.
    frames(110);
    ASSERT_EQ(e.scenes().current_scene(), "MainMenu");
    EXPECT_EQ(count_named("Music"), 1);
    e.scenes().load_scene("Splash");
    frames(2);
    EXPECT_EQ(count_named("Music"), 1);
    int logged = 0;
    for (const auto& l : e.log().lines())
        if (l == "Dont destroy : Music") ++logged;
    EXPECT_EQ(logged, 3);
}

TEST_F(SceneFlow, SecondCarrierInTheSameSceneIsDestroyedAndLogsFirst) {
    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
        {"name": "First", "components": [{"type": "DontDestroyOnLoad"}]},
        {"name": "Second", "components": [{"type": "DontDestroyOnLoad"}]}]})",
                                         "two carriers"));
    frames(1);
    EXPECT_NE(e.find("First"), nullptr);
    EXPECT_EQ(e.find("Second"), nullptr);
    EXPECT_TRUE(e.log().contains("Dont destroy : Second"));
}

TEST_F(SceneFlow, MissingSceneKeepsTheCurrentOne) {
    ASSERT_TRUE(e.scenes().load_now("MainMenu"));
    e.scenes().load_scene("No Such Scene");
    frames(1);
    EXPECT_EQ(e.scenes().current_scene(), "MainMenu");
    EXPECT_TRUE(e.log().contains("No Such Scene"));
}

} // namespace
