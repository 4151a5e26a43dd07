#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/engine/engine.h"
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

// A later carrier goes before any start-up, so its other components (here a
// LoadingScene, whose start-up would leave for the gameplay scene) never start.
TEST_F(SceneFlow, SecondCarrierGoesBeforeAnyStartUpInEveryLoadPath) {
    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
        {"name": "First", "components": [{"type": "DontDestroyOnLoad"}]},
        {"name": "Holder", "children": [
            {"name": "Second", "components": [{"type": "DontDestroyOnLoad"}, {"type": "LoadingScene"}]}]},
        {"name": "After", "components": [{"type": "DontDestroyOnLoad"}]}]})",
                                         "two carriers"));
    // Gone during the load itself, and its sibling after it was not skipped.
    EXPECT_EQ(e.find_path("Holder/Second"), nullptr);
    EXPECT_EQ(e.find_path("After"), nullptr);
    EXPECT_TRUE(e.log().contains("Dont destroy : Second"));
    EXPECT_TRUE(e.log().contains("Dont destroy : After"));
    frames(2);
    EXPECT_NE(e.find("First"), nullptr);
    EXPECT_NE(e.find("Holder"), nullptr);
    EXPECT_FALSE(e.log().contains("Load scene requested"));
    EXPECT_EQ(e.scenes().current_scene(), "two carriers");

    // Made from a template at run time.
    e.scenes().add_template_text(
        "Carrier", R"({"name": "Carrier", "components": [{"type": "DontDestroyOnLoad"}, {"type": "LoadingScene"}]})",
        "carrier.json");
    std::string error;
    const engine::TemplateRef carrier = e.scenes().find_template("Carrier", error);
    ASSERT_TRUE(carrier) << error;
    e.instantiate(carrier, engine::vec3(0.f), engine::quat_identity);
    EXPECT_EQ(e.find("Carrier"), nullptr);
    frames(2);
    EXPECT_FALSE(e.log().contains("Load scene requested"));
    EXPECT_FALSE(e.device().activity_indicator_running());
    EXPECT_TRUE(e.log().contains("Dont destroy : Carrier"));
}

TEST_F(SceneFlow, MissingSceneKeepsTheCurrentOne) {
    ASSERT_TRUE(e.scenes().load_now("MainMenu"));
    e.scenes().load_scene("No Such Scene");
    frames(1);
    EXPECT_EQ(e.scenes().current_scene(), "MainMenu");
    EXPECT_TRUE(e.log().contains("No Such Scene"));
}

} // namespace
