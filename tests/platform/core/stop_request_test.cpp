// A stop request ends long loads early: the navigation mesh builder (between
// tiles and inside one tile's rasterising) and the scene builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/stop_request.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/navigation_world.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// The same 200 x 200 m of ground laid `layers` times over: each layer is
// rasterised across the whole level, so the build takes as long as asked
// (400 layers: several seconds).
int lines_with(const Log& log, std::string_view text) {
    return static_cast<int>(std::count_if(log.lines().begin(), log.lines().end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

NavMeshInput layered_ground(int layers) {
    NavMeshInput in;
    for (int i = 0; i < layers; ++i) in.add_ground_rect(-100.f, -100.f, 100.f, 100.f);
    return in;
}

TEST(StopRequest, AGameQuitIsAStopAndClearing) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    EXPECT_FALSE(e.stop_request().requested());
    e.device().quit();
    EXPECT_TRUE(e.stop_request().requested());
    e.stop_request().clear();
    EXPECT_FALSE(e.stop_request().requested());
    // Engines do not share their own requests.
    Engine other{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    e.stop_request().request();
    EXPECT_FALSE(other.stop_request().requested());
}

// From another thread while the workers are busy, and with the whole level
// in one tile (the check inside the rasteriser, not between tiles).
TEST(StopRequest, ANavigationBuildOfSecondsEndsSoonAfterTheRequest) {
    const NavMeshInput in = layered_ground(400);
    for (int tile_size : {128, 1024}) {
        SCOPED_TRACE(tile_size);
        NavMeshSettings s;
        s.tile_size = tile_size;
        StopRequest stop;
        NavBuildControl control;
        control.stop = &stop;
        std::thread asker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            stop.request();
        });
        std::string error;
        const auto mesh = NavMesh::build(in, s, error, &control);
        asker.join();
        EXPECT_FALSE(mesh);
        EXPECT_TRUE(control.stopped);
        EXPECT_EQ(error, "");
    }
}

TEST(StopRequest, ACancelledBuildAndAnAlreadyStoppedRunBuildNothing) {
    const NavMeshInput in = layered_ground(1);
    std::string error;
    std::atomic<bool> cancel{true};
    NavBuildControl cancelled;
    cancelled.cancel = &cancel;
    EXPECT_FALSE(NavMesh::build(in, {}, error, &cancelled));
    EXPECT_TRUE(cancelled.stopped);

    // The world says so once, keeps no mesh and calls it no failure.
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    e.stop_request().request();
    NavigationWorld& world = *e.system<NavigationWorld>();
    EXPECT_TRUE(world.build_from(in));
    EXPECT_FALSE(world.has_mesh());
    EXPECT_EQ(lines_with(e.log(), "Navigation mesh build stopped"), 1);
    EXPECT_FALSE(e.log().contains("Navigation mesh not built"));

    // The same build without the stop goes through.
    e.stop_request().clear();
    EXPECT_TRUE(world.build_from(in));
    EXPECT_TRUE(world.has_mesh());
}

TEST(StopRequest, AStoppedSceneLoadLeavesTheRunningSceneAndIsNoFailedLoad) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "Before", "objects": [{"name": "Kept"}]})", "before"));
    std::string many = R"({"name": "Many", "objects": [)";
    for (int i = 0; i < 500; ++i) many += fmt::format("{}{{\"name\": \"O{}\"}}", i ? "," : "", i);
    many += "]}";

    e.stop_request().request();
    std::string error;
    EXPECT_FALSE(e.scenes().load_text_now(many, "many.json", &error));
    EXPECT_TRUE(e.scenes().last_load_stopped());
    EXPECT_EQ(error, "many.json: loading stopped: the game is stopping");
    EXPECT_EQ(lines_with(e.log(), "not loaded: the game is stopping"), 1);
    EXPECT_EQ(e.scenes().current_scene(), "Before");
    EXPECT_TRUE(e.find("Kept"));
    EXPECT_FALSE(e.find("O0"));

    // A deferred load met by the stop is not counted as a failed one.
    const std::string file = ::testing::TempDir() + "stop_request_many.json";
    std::ofstream(file) << many;
    e.scenes().load_scene(file);
    e.step(0.02f);
    EXPECT_EQ(e.scenes().failed_loads(), 0);
    EXPECT_EQ(e.scenes().current_scene(), "Before");
    std::remove(file.c_str());
}

} // namespace
} // namespace engine
