// The navigation mesh kept on disk next to the save data: built once, then
// loaded; built anew when the level or the settings change or the file is
// damaged; never kept for a store in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/navigation/navigation_world.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The floor's top lies at y = 0. The wall spans x from -0.25 to 0.25 and z from -5 to 5, leaving 5
// m of floor beyond each end, so the middle is blocked but a way round exists.
constexpr const char* level = R"({"name": "CacheLevel", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]},
  {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [0.5, 2, 10]}]}
]})";

class NavCacheTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("fps_navcache_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One engine from start to shutdown, like one launch of the game. Each Run has its own engine,
    // so said() tells what this launch did, not an earlier one.
    struct Run {
        Engine e;
        explicit Run(const fs::path& d)
            : e(EngineConfig{.prefs_path = (d / "save.db").string(), .seed = 1, .log_echo = false}) {}
        NavigationWorld& world() { return *e.system<NavigationWorld>(); }
        bool said(const char* what) { return e.log().contains(what); }
        void load() { ASSERT_TRUE(e.scenes().load_text_now(level, "cache_level")); }
    };

    std::size_t files() {
        std::size_t n = 0;
        // directory_iterator throws on a missing folder, so that case is tested first and counts
        // as 0.
        if (fs::exists(dir / "navmesh-cache"))
            for (const auto& f : fs::directory_iterator(dir / "navmesh-cache")) n += f.path().extension() == ".navmesh";
        return n;
    }
};

TEST_F(NavCacheTest, BuiltOnceThenLoadedUntilTheLevelOrSettingsChange) {
    int polygons = 0;
    {
        Run first(dir);
        EXPECT_EQ(first.world().cache_folder(), dir / "navmesh-cache");
        first.load();
        ASSERT_TRUE(first.world().has_mesh());
        EXPECT_TRUE(first.said("Navigation mesh built"));
        // Copied out as a plain number, because the engine ends with this scope.
        polygons = first.world().mesh()->polygon_count();
    }
    EXPECT_EQ(files(), 1u);
    {
        Run again(dir);
        again.load();
        ASSERT_TRUE(again.world().has_mesh());
        EXPECT_TRUE(again.said("Navigation mesh loaded"));
        EXPECT_FALSE(again.said("Navigation mesh built"));
        EXPECT_EQ(again.world().mesh()->polygon_count(), polygons);
        // It works as the built one did: round the wall.
        const NavPath path = again.world().calculate_path({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
        EXPECT_EQ(path.status, PathStatus::complete);
        // The straight line is 10 m; passing an end of the wall at z = 5 or -5 takes about 14 m,
        // so more than 11 m proves a detour.
        EXPECT_GT(path.length(), 11.f);
    }
    {
        Run wider(dir);
        // Must come before load(), which is when the mesh is built or fetched.
        wider.world().settings().agent_radius = 0.8f;
        wider.load();
        EXPECT_TRUE(wider.said("Navigation mesh built"));
    }
    EXPECT_EQ(files(), 2u);
}

TEST_F(NavCacheTest, ADamagedFileIsRebuiltAndReplaced) {
    {
        Run first(dir);
        first.load();
    }
    ASSERT_EQ(files(), 1u);
    const fs::path file = fs::directory_iterator(dir / "navmesh-cache")->path();
    // A negative offset counts from the end: -1 in a 1000-byte file gives byte 999, the last. The
    // second pass damages the file that the first pass rebuilt.
    for (const std::streamoff at : {std::streamoff(40), std::streamoff(-1)}) {
        SCOPED_TRACE(at);
        {
            // Opening with in and out keeps the contents; out alone would truncate the file. The
            // scope closes the stream before the next engine reads it.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(at >= 0 ? at : static_cast<std::streamoff>(fs::file_size(file)) + at);
            f.put('\x5a');
        }
        {
            Run damaged(dir);
            damaged.load();
            EXPECT_TRUE(damaged.world().has_mesh());
            EXPECT_TRUE(damaged.said("Navigation mesh cache not used:"));
            EXPECT_TRUE(damaged.said("damaged"));
            EXPECT_TRUE(damaged.said("Navigation mesh built"));
        }
        // A load here proves that the run before wrote a good file back.
        Run mended(dir);
        mended.load();
        EXPECT_TRUE(mended.said("Navigation mesh loaded"));
    }
}

TEST_F(NavCacheTest, AStoreInMemoryKeepsNoCache) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    EXPECT_TRUE(e.system<NavigationWorld>()->cache_folder().empty());
    ASSERT_TRUE(e.scenes().load_text_now(level, "cache_level"));
    EXPECT_TRUE(e.system<NavigationWorld>()->has_mesh());
    EXPECT_EQ(files(), 0u);
}

} // namespace
} // namespace engine
