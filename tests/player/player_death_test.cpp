#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "enemies/killer_bunny.h"
#include "platform/engine/engine.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene_manager.h"
#include "player/player_death.h"
#include "player/polygon_fps_controller.h"
#include "tests/enemies/bunny_fixture.h"
#include "tests/player/player_scene.h"

namespace {

// The armed player, a bunny within reach of him (1.45 m, its reach 1.5 m),
// and the hurt veil and death panel of the arena's screen.
std::string bitten_player_scene() {
    std::string s = armed_player_scene();
    s.resize(s.size() - 2); // reopen the object list
    return s + R"(,
        {"name": "props_active", "components": [{"type": "find_destory_able_props"}]},
        {"name": "Screen", "children": [{"name": "Flash", "active": false}, {"name": "Panel", "active": false}]},
        {"name": "Vitals", "components": [{"type": "player_death", "player": "Player", "hurt_flash": "Screen/Flash",
            "flash_seconds": 0.25, "death_panel": "Screen/Panel"}]},
        )" + bunny_test::bunny_json("Bunny", "[0, 0, 1]", 100) +
           "]}";
}

struct BittenPlayer : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    polygon_fps_controller* player = nullptr;
    killer_bunny* bunny = nullptr;
    player_death* death = nullptr;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(bitten_player_scene(), "bitten player", &error)) << error;
        player = e.find("Player")->get_component<polygon_fps_controller>();
        bunny = e.find("Bunny")->get_component<killer_bunny>();
        death = e.find("Vitals")->get_component<player_death>();
        bunny->bite_damage = 5;
        bunny->bite_interval = 1.f;
        e.input().set_cursor_locked(true);
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    bool active(const char* path) { return e.find_path(path)->active_self(); }
    long died_lines() {
        const auto& lines = e.log().lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("Player died") != std::string::npos; });
    }
};

TEST_F(BittenPlayer, AttackingBunnyBitesOnItsIntervalAndTheViewFlashes) {
    frames(7); // the first target refresh: the player is in reach
    ASSERT_FALSE(bunny->in_walk);
    frames(45);
    EXPECT_EQ(player->player_health, 100); // under a second of attack
    EXPECT_FALSE(active("Screen/Flash"));
    frames(10);
    EXPECT_EQ(player->player_health, 95);
    EXPECT_TRUE(active("Screen/Flash"));
    frames(14);
    EXPECT_FALSE(active("Screen/Flash")); // a quarter of a second
    frames(50);
    EXPECT_EQ(player->player_health, 90);
    EXPECT_EQ(e.find_path("Hud/Health")->get_component<engine::TextMesh>()->text, "HP : 90");
}

TEST_F(BittenPlayer, StepOutOfReachStartsTheBiteAfresh) {
    frames(7 + 40);
    EXPECT_GT(bunny->bite_clock, 0.5f);
    // Out of reach: the bunny chases and its clock is back at 0, so the
    // next attack waits a whole interval again.
    e.find("Bunny")->set_position({0.f, 0.f, 8.f});
    frames(2);
    EXPECT_TRUE(bunny->in_walk);
    EXPECT_EQ(bunny->bite_clock, 0.f);
    EXPECT_EQ(player->player_health, 100);
}

TEST_F(BittenPlayer, AtZeroThePanelShowsTimeStopsAndTheCursorIsFree) {
    frames(7);
    player->player_health = 4;
    frames(55);
    EXPECT_EQ(player->player_health, 0); // not -1
    frames(1);
    EXPECT_TRUE(death->died);
    EXPECT_TRUE(active("Screen/Panel"));
    EXPECT_FALSE(active("Screen/Flash"));
    EXPECT_EQ(e.time().time_scale(), 0.f);
    EXPECT_FALSE(e.cursor_captured());
    EXPECT_TRUE(e.input().cursor_visible());
    frames(100);
    EXPECT_EQ(died_lines(), 1);
    EXPECT_EQ(player->player_health, 0); // no bites in stopped time
    // The panel's buttons set time going as they leave; a death is not
    // undone in place, whatever the health says.
    e.time().set_time_scale(1.f);
    player->player_health = 50;
    frames(5);
    EXPECT_EQ(died_lines(), 1);
    EXPECT_TRUE(active("Screen/Panel"));
}

TEST_F(BittenPlayer, HealthLeftAtZeroByTheSceneIsADeathAtOnce) {
    player->player_health = 0;
    frames(1);
    EXPECT_TRUE(death->died);
    EXPECT_EQ(e.time().time_scale(), 0.f);
}

} // namespace
