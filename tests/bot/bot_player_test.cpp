// The bot in the real gameplay scene: hurt, it takes a health kit the way a
// player does (the HUD's button, or the low-health panel's when that stops
// play), and the only way it reaches the game is the input.
#include "bot/bot_player.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine/engine.h"
#include "packages/fps/fps_player.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/physics/physics_world.h"
#include "platform/navigation/navigation_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "state/saved_keys.h"

namespace {

using namespace engine;

struct HurtCase {
    int hp;
    bool panel; // at 20 or below the low-health panel stops play
};

TEST(BotPlayer, HurtItUsesAHealthKitThroughTheScreen) {
    for (const HurtCase c : {HurtCase{40, false}, HurtCase{15, true}}) {
        Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
        e.system<NavigationWorld>()->set_build_in_background(false);
        e.prefs().set_int(key::level, 1);
        e.prefs().set_int("GiveHealth", 1);
        std::string error;
        ASSERT_TRUE(e.scenes().load_now("GamePlay 1", &error)) << error;
        std::ostringstream out;
        bot::BotPlayer bot(e, bot::BotOptions{}, out);
        auto* player = e.find("Player")->get_component<fps::FpsPlayer>();
        for (int i = 0; i < 5; ++i) {
            bot.before_frame();
            e.step(0.02f);
        }
        player->hitPoints = c.hp; // the test's own hurt, not the bot's doing
        bool panel_seen = false;
        for (int i = 0; i < 200 && e.prefs().get_int("GiveHealth") > 0; ++i) {
            bot.before_frame();
            e.step(0.02f);
            panel_seen = panel_seen || e.find_path("Canvas/HealthPanel")->active_self();
        }
        EXPECT_EQ(e.prefs().get_int("GiveHealth"), 0) << c.hp;
        EXPECT_GE(player->hitPoints, 90) << c.hp;
        EXPECT_EQ(panel_seen, c.panel) << c.hp;
        // What did it: the low-health panel's button, clicked (the pointer is free
        // under a panel), or the kit's key while the mouse is held for looking.
        bool clicked_kit = false;
        for (const auto& line : e.system<UiSystem>()->recorded())
            clicked_kit = clicked_kit || line == "click Canvas/HealthPanel/UseKit";
        EXPECT_EQ(clicked_kit, c.panel) << c.hp;
        for (int i = 0; i < 40; ++i) {
            bot.before_frame();
            e.step(0.02f);
        }
        // Play goes on after the panel.
        EXPECT_FALSE(e.find_path("Canvas/HealthPanel")->active_self());
        EXPECT_GT(e.time().time_scale(), 0.f);
    }
}

} // namespace

namespace {

TEST(BotPlayer, HurtUnderFireItHidesWhereNoShooterSeesIt) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    e.system<NavigationWorld>()->set_build_in_background(false);
    e.prefs().set_int(key::level, 1);
    std::string error;
    ASSERT_TRUE(e.scenes().load_now("GamePlay 1", &error)) << error;
    std::ostringstream out;
    bot::BotPlayer bot(e, bot::BotOptions{}, out);
    auto* player = e.find("Player")->get_component<fps::FpsPlayer>();
    for (int i = 0; i < 5; ++i) {
        bot.before_frame();
        e.step(0.02f);
    }
    player->hitPoints = 45; // hurt, with no kit to take
    int frames = 0;
    while (frames < 150 && !bot.in_cover()) {
        bot.before_frame();
        e.step(0.02f);
        ++frames;
    }
    ASSERT_TRUE(bot.in_cover()) << "no cover taken in " << frames << " frames";
    // Living shooters with a line to the bot's eyes.
    auto seeing = [&] {
        const vec3 eyes = player->eyes->position();
        int n_seeing = 0;
        for (auto* n : e.find_objects_of_type<inventory::NpcShooter>()) {
            if (n->dying() || n->health <= 0) continue;
            const vec3 at = n->game_object().position() + vec3{0.f, 1.5f, 0.f};
            RaycastHit h;
            const vec3 to = eyes - at;
            if (!raycast(e, at, to, h, glm::length(to) - 0.6f) || h.object->is_descendant_of(n->game_object()))
                ++n_seeing;
        }
        return n_seeing;
    };
    EXPECT_GT(seeing(), 0); // it was under fire when it chose to hide
    // It walks there; once there, none of them sees it.
    for (int i = 0; i < 150 && bot.in_cover(); ++i) {
        bot.before_frame();
        e.step(0.02f);
    }
    EXPECT_TRUE(bot.in_cover());
    EXPECT_EQ(seeing(), 0);
}

} // namespace
