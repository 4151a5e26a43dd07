/*
 * Drives two scene components through an in-memory engine: one sets the quality level and its
 * marker objects, the other turns number keys into time scales. Each test first calls load(),
 * which builds the scene and runs one frame. It then calls a button method or feeds the simulated
 * input, and reads the result from the engine's quality settings, its time scale or the markers'
 * active flags.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/key_press_paused.h"
#include "menu/set_quality_level.h"
#include "platform/engine/engine.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"

namespace {

struct Settings : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    void load() {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
            {"name": "Low", "active": false}, {"name": "Med", "active": false}, {"name": "High"},
            {"name": "Settings", "components": [
                {"type": "SetQualityLevel", "onl": "Low", "onm": "Med", "onh": "High"},
                {"type": "KeyPressPaused"}]}
        ]})",
                                             "settings", &error))
            << error;
        e.run_frames(1, 0.02f);
    }
    // Looked up again on each call, because a reference kept across a second load() would belong
    // to the earlier scene.
    SetQualityLevel& quality() { return *e.find("Settings")->get_component<SetQualityLevel>(); }
    // One digit per object in the order Low, Med, High: "010" means that just Med is on. The
    // layout in load() starts as "001".
    std::string markers() {
        std::string s;
        for (const char* m : {"Low", "Med", "High"}) s += e.find_path(m)->active_self() ? '1' : '0';
        return s;
    }
};

TEST_F(Settings, QualityButtonsSetTheLevelAndTheMarker) {
    load();
    const struct {
        void (*op)(SetQualityLevel&);
        int level;
        const char* markers;
    } cases[] = {
        {[](SetQualityLevel& q) { q.LowQ(); }, 0, "100"},
        {[](SetQualityLevel& q) { q.MedQ(); }, 2, "010"},
        {[](SetQualityLevel& q) { q.HighQ(); }, 5, "001"},
        {[](SetQualityLevel& q) { q.NotHappening(); }, 4, "001"}, // markers untouched
    };
    for (const auto& c : cases) {
        // Taken afresh before each call, so every row must raise the count by itself. The rows
        // share one scene: the "001" of the last row is what HighQ left behind.
        const int applies = engine::quality_settings(e).expensive_applies();
        c.op(quality());
        EXPECT_EQ(engine::quality_settings(e).level(), c.level);
        EXPECT_GT(engine::quality_settings(e).expensive_applies(), applies);
        EXPECT_EQ(markers(), c.markers);
    }
}

TEST_F(Settings, QualityOutlivesTheSceneWhileMarkersReturnToTheLayout) {
    load();
    quality().LowQ();
    load();
    EXPECT_EQ(engine::quality_settings(e).level(), 0);
    EXPECT_EQ(markers(), "001");
}

TEST_F(Settings, SpeedKeysActInTheFrameTheKeyGoesDown) {
    load();
    using engine::KeyCode;
    e.input().tap_key(KeyCode::Alpha8);
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(e.time().time_scale(), 0.05f);
    e.input().tap_key(KeyCode::Alpha0);
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(e.time().time_scale(), 1.f);
    // Holding a key does not act again once something else set the scale.
    e.input().set_key(KeyCode::Alpha9, true);
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(e.time().time_scale(), 0.3f);
    e.time().set_time_scale(1.f);
    e.run_frames(2, 0.02f);
    EXPECT_FLOAT_EQ(e.time().time_scale(), 1.f);
    e.input().set_key(KeyCode::Alpha9, false);
    // Two keys in one frame: the first in the order wins.
    e.input().tap_key(KeyCode::Alpha0);
    // Alpha0 alone gives 1, as above, so the 0 expected here comes from Alpha7. The order is the
    // component's own and not that of the taps.
    e.input().tap_key(KeyCode::Alpha7);
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(e.time().time_scale(), 0.f);
}

} // namespace
