// The sky and fog settings a scene gives, headless: what the loader reads,
// which sky the renderer takes, and the fog distances it draws with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/game_object.h"
#include "platform/engine/engine.h"
#include "platform/render/render_system.h"
#include "platform/render/sky.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// Dusk comes first and fills in its fields; Plain gives none, so one scene covers both the choice
// between skies and the defaults.
const char* two_skies = R"({
  "name": "Skies",
  "objects": [
    { "name": "Dusk", "components": [ { "type": "Sky", "zenithColor": [0.1, 0.2, 0.4, 1], "horizonColor": [0.9, 0.5, 0.3, 1],
        "groundColor": [0.3, 0.3, 0.3, 1], "sunColor": [1, 0.6, 0.3, 1], "sunSize": 3.5,
        "fogColor": [0.8, 0.55, 0.45, 1], "fogStart": 35, "fogEnd": 170 } ] },
    { "name": "Plain", "components": [ { "type": "Sky" } ] }
  ]
})";

TEST(SkySettings, TheFirstEnabledSkyIsTheScenesWithTheFieldsItGives) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(two_skies, "skies", &error)) << error;
    RenderSystem& rs = *e.system<RenderSystem>();
    Sky* sky = rs.main_sky();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(&sky->game_object(), e.find("Dusk"));
    EXPECT_FLOAT_EQ(sky->horizonColor.x, 0.9f);
    EXPECT_FLOAT_EQ(sky->sunSize, 3.5f);
    EXPECT_FLOAT_EQ(sky->fogStart, 35.f);
    EXPECT_FLOAT_EQ(sky->fogEnd, 170.f);
    // The object is switched off, not the component, and that is enough to pass the role to Plain.
    e.find("Dusk")->set_active(false);
    ASSERT_NE(rs.main_sky(), nullptr);
    EXPECT_EQ(&rs.main_sky()->game_object(), e.find("Plain"));
    // Compared with a fresh Sky rather than a number, so a changed default does not break the
    // test.
    EXPECT_FLOAT_EQ(rs.main_sky()->fogEnd, Sky{}.fogEnd) << "a sky with no fields keeps the defaults";
    e.find("Plain")->set_active(false);
    EXPECT_EQ(rs.main_sky(), nullptr);
}

TEST(SkySettings, FogRangeKeepsWithinTheViewAndInOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float start, end, far;
        FogRange want;
    };
    // The end is held to the far distance: 230 in a view of 140 gives 140. A start of 90 with an
    // end of 60 becomes 59.94, just below the end, so the range keeps some width. A NaN start
    // falls to 0 and an infinite end to the far distance, 200.
    const Case cases[] = {
        {"as given", 35.f, 170.f, 300.f, {35.f, 170.f}},
        {"end past the far plane", 45.f, 230.f, 140.f, {45.f, 140.f}},
        {"start past the end", 90.f, 60.f, 300.f, {60.f * 0.999f, 60.f}},
        {"negative start", -10.f, 80.f, 300.f, {0.f, 80.f}},
        {"not numbers", nan, inf, 200.f, {0.f, 200.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sky sky;
        sky.fogStart = c.start;
        sky.fogEnd = c.end;
        const FogRange r = fog_range(&sky, c.far);
        EXPECT_FLOAT_EQ(r.start, c.want.start);
        EXPECT_FLOAT_EQ(r.end, c.want.end);
    }
    // No sky: the far half of the view, as before skies.
    const FogRange plain = fog_range(nullptr, 300.f);
    // A null sky is valid input: a view of 300 gives fog from 150 to 300.
    EXPECT_FLOAT_EQ(plain.start, 150.f);
    EXPECT_FLOAT_EQ(plain.end, 300.f);
}

} // namespace
} // namespace engine
