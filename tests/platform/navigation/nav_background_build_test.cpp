// A first navigation build in the background: the load returns at once,
// agents wait silently and then walk; the cached load stays immediate; a new
// scene, the end of the engine or a stop request ends a build under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "platform/core/core_probe.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

constexpr const char* small_level = R"({"name": "Small", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]},
  {"name": "Bunny", "position": [-5, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 4}]}
]})";

// 200 x 200 m of ground laid many times over: seconds of building.
std::string huge_level() {
    std::string s = R"({"name": "Huge", "objects": [)";
    for (int i = 0; i < 200; ++i)
        s += fmt::format(R"({}{{"name": "Ground {}", "position": [0, -0.5, 0], "components": [)"
                         R"({{"type": "BoxCollider", "size": [200, 1, 200], "walkable": true}}]}})",
                         i ? "," : "", i);
    return s + "]}";
}

int lines_with(const Log& log, std::string_view text) {
    return static_cast<int>(std::count_if(log.lines().begin(), log.lines().end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

struct Background {
    explicit Background(std::filesystem::path cache = {}) {
        world().set_cache_folder(std::move(cache));
        world().set_build_in_background(true);
    }
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    NavigationWorld& world() { return *e.system<NavigationWorld>(); }
};

TEST(NavBackgroundBuild, TheLoadReturnsFirstAgentsWaitSilentlyThenWalk) {
    Background b;
    ASSERT_TRUE(b.e.scenes().load_text_now(small_level, "small"));
    EXPECT_TRUE(b.world().building());
    EXPECT_FALSE(b.world().has_mesh());
    auto* bunny = b.e.find("Bunny")->get_component<NavMeshAgent>();
    // Asked once, before there is a mesh: kept, not refused.
    EXPECT_TRUE(bunny->set_destination({5.f, 0.f, 5.f}));
    EXPECT_TRUE(bunny->path_pending());
    for (int i = 0; i < 3; ++i) b.e.step(0.02f);
    EXPECT_EQ(lines_with(b.e.log(), "stays idle"), 0);

    ASSERT_TRUE(b.world().wait_for_mesh());
    EXPECT_FALSE(b.world().building());
    EXPECT_EQ(lines_with(b.e.log(), "Navigation mesh built: "), 1);
    for (int i = 0; i < 200 && bunny->remaining_distance() > 0.f; ++i) b.e.step(0.02f);
    EXPECT_LT(glm::distance(bunny->game_object().position(), vec3(5.f, 0.f, 5.f)), 0.3f);
    EXPECT_EQ(lines_with(b.e.log(), "stays idle"), 0);
    EXPECT_EQ(lines_with(b.e.log(), "Navigation mesh building in the background"), 1);
}

TEST(NavBackgroundBuild, OnceCachedTheLoadHasItsMeshAtOnce) {
    core_test::TempDir dir;
    {
        Background first(dir.path());
        ASSERT_TRUE(first.e.scenes().load_text_now(small_level, "small"));
        ASSERT_TRUE(first.world().wait_for_mesh()); // the worker kept it on disk
    }
    Background again(dir.path());
    ASSERT_TRUE(again.e.scenes().load_text_now(small_level, "small"));
    EXPECT_FALSE(again.world().building());
    EXPECT_TRUE(again.world().has_mesh());
    EXPECT_EQ(lines_with(again.e.log(), "Navigation mesh loaded"), 1);
}

// Nothing of the old build is used or outlives what it read: run under the
// sanitizers, these show it.
TEST(NavBackgroundBuild, ANewSceneTheEndOfTheEngineOrAStopEndAHugeBuild) {
    const std::string huge = huge_level();
    {
        Background b;
        ASSERT_TRUE(b.e.scenes().load_text_now(huge, "huge"));
        ASSERT_TRUE(b.world().building());
        b.e.step(0.02f);
        ASSERT_TRUE(b.e.scenes().load_text_now(small_level, "small"));
        ASSERT_TRUE(b.world().wait_for_mesh());
        EXPECT_LT(b.world().mesh()->bounds_max().x, 11.f); // the small level's, not the huge one's
        EXPECT_EQ(lines_with(b.e.log(), "Navigation mesh build stopped"), 0);
    }
    {
        Background b;
        ASSERT_TRUE(b.e.scenes().load_text_now(huge, "huge"));
        b.e.step(0.02f);
    } // the engine goes with the build under way
    Background b;
    ASSERT_TRUE(b.e.scenes().load_text_now(huge, "huge"));
    b.e.step(0.02f);
    b.e.stop_request().request();
    EXPECT_FALSE(b.world().wait_for_mesh());
    EXPECT_FALSE(b.world().has_mesh());
    EXPECT_EQ(lines_with(b.e.log(), "Navigation mesh build stopped"), 1);
    EXPECT_EQ(lines_with(b.e.log(), "Navigation mesh not built"), 0);
}

} // namespace
} // namespace engine
