// The first run's quality level, from injected frame times: what a slow
// device starts at, that the level found is kept for later runs, and that
// the player's own pick always wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/auto_quality.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"

namespace engine {
namespace {

// Frames of `ms` for `seconds` of the window's time.
void frames(RenderSystem& rs, float ms, float seconds) {
    for (float t = 0.f; t < seconds * 1000.f; t += ms) rs.note_frame_time(ms);
}

TEST(AutoQuality, ASlowDeviceStartsLowerAndAFastOneWhereItIs) {
    struct Case {
        float ms;
        int level, picked;
    };
    const Case cases[] = {
        {8.f, 3, 3},   // well within 60 a second
        {16.7f, 3, 3}, // held at 60 by vsync
        {20.f, 3, 3},  // a little over: kept
        {25.f, 3, 2},  // 40 a second: one down
        {40.f, 3, 1},  // 25 a second: two down
        {70.f, 3, 0},  // a slideshow: as low as it goes
        {40.f, 1, 0},  // never below the lowest
    };
    for (const Case& c : cases) {
        AutoQuality a(c.level);
        bool done = false;
        for (float t = 0.f; t < 5000.f && !done; t += c.ms) done = a.add_frame(c.ms);
        ASSERT_TRUE(done) << c.ms;
        EXPECT_EQ(a.picked(), c.picked) << c.ms << " ms at level " << c.level;
    }
}

TEST(AutoQuality, TheFirstSecondIsNotCountedAndTheMedianDecides) {
    AutoQuality a(3);
    // Loading: a second of slow frames, not counted.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(a.add_frame(100.f));
    // Then fast frames with a stall now and then.
    bool done = false;
    for (int i = 0; !done && i < 1000; ++i) done = a.add_frame(i % 10 == 0 ? 200.f : 10.f);
    ASSERT_TRUE(done);
    EXPECT_FLOAT_EQ(a.median_ms(), 10.f);
    EXPECT_EQ(a.picked(), 3);
}

TEST(AutoQuality, AFirstRunMeasuresAndKeepsTheLevelForTheRunsAfterIt) {
    const auto db = std::filesystem::temp_directory_path() / ("auto_quality_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(db);
    {
        Engine e(EngineConfig{.prefs_path = db.string(), .seed = 1, .log_echo = false});
        RenderSystem& rs = *e.system<RenderSystem>();
        rs.start_auto_quality();
        EXPECT_TRUE(rs.measuring_quality());
        frames(rs, 40.f, 5.f);
        EXPECT_FALSE(rs.measuring_quality());
        EXPECT_EQ(rs.quality().level(), 1);
        EXPECT_FALSE(rs.quality().chosen()); // measured, not the player's
        EXPECT_TRUE(e.log().contains("starting at 1 \"Low\""));
        EXPECT_EQ(e.prefs().get_int(RenderSystem::measured_quality_key, -1), 1);
        e.prefs().save();
    }
    {
        // The next run starts at it at once, fast frames or not.
        Engine e(EngineConfig{.prefs_path = db.string(), .seed = 1, .log_echo = false});
        RenderSystem& rs = *e.system<RenderSystem>();
        rs.start_auto_quality();
        EXPECT_FALSE(rs.measuring_quality());
        EXPECT_EQ(rs.quality().level(), 1);
    }
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) std::filesystem::remove(db.string() + suffix);
}

TEST(AutoQuality, ThePlayersPickWins) {
    {
        // Picked before the measurement: nothing is measured.
        Engine e;
        RenderSystem& rs = *e.system<RenderSystem>();
        rs.quality().set_level(5);
        rs.start_auto_quality();
        EXPECT_FALSE(rs.measuring_quality());
        frames(rs, 70.f, 5.f);
        EXPECT_EQ(rs.quality().level(), 5);
    }
    {
        // Picked during it: it ends, the pick stands, nothing is kept.
        Engine e;
        RenderSystem& rs = *e.system<RenderSystem>();
        rs.start_auto_quality();
        frames(rs, 70.f, 2.f);
        rs.quality().set_level(5);
        frames(rs, 70.f, 5.f);
        EXPECT_EQ(rs.quality().level(), 5);
        EXPECT_FALSE(e.prefs().has_key(RenderSystem::measured_quality_key));
    }
    {
        // Picked after it: the pick replaces the measured level.
        Engine e;
        RenderSystem& rs = *e.system<RenderSystem>();
        rs.start_auto_quality();
        frames(rs, 70.f, 5.f);
        EXPECT_EQ(rs.quality().level(), 0);
        rs.quality().set_level(2);
        frames(rs, 70.f, 5.f);
        EXPECT_EQ(rs.quality().level(), 2);
    }
}

TEST(AutoQuality, AKeptLevelThatIsNoLevelIsNamedAndMeasuredAgain) {
    struct Case {
        const char* what;
        void (*write)(PreferenceStore&);
        const char* line;
    };
    const Case cases[] = {
        {"out of range", [](PreferenceStore& p) { p.set_int(RenderSystem::measured_quality_key, 9); },
         "MeasuredQualityLevel holds 9, not a quality level"},
        {"text", [](PreferenceStore& p) { p.set_string(RenderSystem::measured_quality_key, "high"); },
         "MeasuredQualityLevel is not a whole number"},
    };
    for (const Case& c : cases) {
        Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
        c.write(e.prefs());
        RenderSystem& rs = *e.system<RenderSystem>();
        rs.start_auto_quality();
        EXPECT_TRUE(e.log().contains(c.line)) << c.what;
        EXPECT_TRUE(rs.measuring_quality()) << c.what;
        EXPECT_EQ(rs.quality().level(), QualitySettings::default_level) << c.what;
        frames(rs, 10.f, 5.f);
        EXPECT_EQ(e.prefs().get_int(RenderSystem::measured_quality_key), QualitySettings::default_level) << c.what;
    }
}

TEST(ViewScale, TheLevelsScaleAndTheCapOnADenseScreen) {
    struct Case {
        int level, w, h;
        float scale;
    };
    const Case cases[] = {
        {3, 1280, 720, 1.f},     // the shipped level at the desktop window: full size
        {3, 2400, 1080, 0.745f}, // a dense phone screen: 1600 x 900 worth of pixels
        {2, 1280, 720, 0.85f},   // the level's own scale
        {2, 2400, 1080, 0.5963f},
        {5, 3840, 2160, 1.f},    // no cap at the top
    };
    for (const Case& c : cases) {
        const QualityLevel& q = QualitySettings::table()[static_cast<std::size_t>(c.level)];
        EXPECT_NEAR(view_scale(q, c.w, c.h), c.scale, 0.002f) << c.level << " at " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(view_scale(q, c.w, c.h, false), q.resolution_scale);
    }
}

TEST(ShadowMapEdge, TheLevelsMapOrLessWhereTheViewCannotShowIt) {
    struct Case {
        int level, view_height, edge;
    };
    const Case cases[] = {
        {3, 720, 1024},  // the shipped level at 1280 x 720: its whole map
        {3, 360, 1024},  // 540 wanted: the next power of two up
        {3, 300, 512},   // a small view
        {3, 100, 256},   // never below 256
        {5, 2160, 4096}, // the top level on a big screen
        {5, 720, 2048},
        {1, 720, 512},   // never above the level's own
        {0, 720, 0},     // no shadows at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(shadow_map_edge(QualitySettings::table()[static_cast<std::size_t>(c.level)], c.view_height), c.edge)
            << "level " << c.level << ", " << c.view_height << " px";
}

} // namespace
} // namespace engine
