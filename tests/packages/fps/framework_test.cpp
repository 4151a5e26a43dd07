/*
 * Plays short matches in small JSON scenes and checks what weapons, body parts, zombies, players
 * and NPCs do to the prefs, the time scale, the scene's objects and the match calls. A fixture
 * test loads its objects, runs a frame so that the components start, then fires or deals damage
 * and runs more frames of 0.02 s. Tests that count match events put their own MatchCalls into the
 * engine before the scene loads. The rule for head shots is also checked alone, as a table without
 * an engine.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "packages/fps/fps_body_part.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/fps_weapon.h"
#include "packages/fps/fps_zombie.h"
#include "packages/fps/match_calls.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"

namespace fps_test {

using namespace engine;

// googletest builds a new fixture for each test, so each starts with its own engine and with prefs
// that are held in memory.
struct FrameworkFixture : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Takes the objects as JSON text separated by commas and adds the enclosing list. A failed
    // ASSERT_TRUE returns from this helper only, which is also why it has to return void.
    void load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [)" + objects + "]}", "framework test", &error)) << error;
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    // The path must lead to an object with an FpsWeapon: neither pointer is checked before it is
    // followed.
    fps::FpsWeapon& weapon(const char* path) { return *e.find_path(path)->get_component<fps::FpsWeapon>(); }
};

TEST(HeadShotRule, OutcomeTable) {
    using fps::HeadShot;
    struct Case { fps::HeadShotInput in; HeadShot out; };
    // The row that passes every condition. Chance and draw are both 0.3, so it also sits on the
    // edge of the draw.
    const fps::HeadShotInput kill{true, true, true, false, false, 10.f, 0.3f, 0.3f};
    // Changes one field in a copy of the passing row, so each case shows what that field alone
    // decides.
    auto with = [&](auto f) { auto c = kill; f(c); return c; };
    const Case cases[] = {
        {kill, HeadShot::slow_motion}, // a draw equal to the chance counts
        {with([](auto& c) { c.draw = 0.31f; }), HeadShot::sound_only},
        {with([](auto& c) { c.distance = 15.f; }), HeadShot::none},
        {with([](auto& c) { c.explosion = true; }), HeadShot::none},
        {with([](auto& c) { c.already_registered = true; }), HeadShot::none},
        {with([](auto& c) { c.enemy_dead = false; }), HeadShot::none},
        {with([](auto& c) { c.has_sound = false; }), HeadShot::none},
        {with([](auto& c) { c.by_player = false; }), HeadShot::none},
        {with([](auto& c) { c.chance = 0.f; c.draw = 0.f; }), HeadShot::slow_motion},
    };
    // The row number is printed because the inputs have no text form that would tell which case
    // failed.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(head_shot_outcome(cases[i].in), cases[i].out) << i;
}

TEST_F(FrameworkFixture, BulletGrantMergesOnceThenKeepsFirearmsAtTheStock) {
    for (int stock : {0, 300}) {
        // Both rounds share one engine, so the flags left by the first must go before the second
        // is set up.
        e.prefs().delete_all();
        e.prefs().set_int("GiveBullets", stock);
        // This flag arms the grant. The first weapon clears it when it merges, so the second finds
        // it at 0 and adds nothing: with a stock of 300 the result is 320, not 370.
        e.prefs().set_int("GiveBullets1", 1);
        load(R"({"name": "A", "components": [{"type": "FpsWeapon", "ammo": 20}]},
                {"name": "B", "components": [{"type": "FpsWeapon", "ammo": 50}]},
                {"name": "G", "components": [{"type": "FpsWeapon", "ammo": 2, "isGrenade": true}]})");
        frames(1);
        // The first weapon to run merged its 20; the second took the stock.
        EXPECT_EQ(e.prefs().get_int("GiveBullets"), stock + 20);
        EXPECT_EQ(e.prefs().get_int("GiveBullets1"), 0);
        EXPECT_EQ(e.prefs().get_int("NewBullets"), 1);
        EXPECT_EQ(weapon("B").ammo, stock + 20);
        EXPECT_EQ(weapon("G").ammo, 2) << "the grenade keeps its own count";
        EXPECT_EQ(weapon("B").fire({0, 0, 0}, {0, 0, 1}), stock + 20 > 0);
        frames(1);
        EXPECT_EQ(weapon("B").ammo, stock + 20) << "shots fired come back next frame";
        // The weapon that made the merge also takes the merged stock, not just the 20 rounds it
        // brought.
        EXPECT_EQ(weapon("A").ammo, stock + 20);
    }
}

TEST_F(FrameworkFixture, CurrentWeaponIsTheLastStartedOrDrawn) {
    load(R"({"name": "A", "components": [{"type": "FpsWeapon"}]},
            {"name": "B", "components": [{"type": "FpsWeapon"}]})");
    frames(1);
    auto& fw = fps::framework(e);
    // Both weapons started in the same frame, and B comes later in the scene.
    EXPECT_EQ(fw.current_weapon(), &weapon("B"));
    // No frame runs between the switch and the check, so the change must happen as the object is
    // activated.
    e.find_path("A")->set_active(false);
    e.find_path("A")->set_active(true);
    EXPECT_EQ(fw.current_weapon(), &weapon("A"));
    // Destroying the current weapon leaves none: B is still active but is not chosen in its place,
    // and no pointer to the dead weapon is kept.
    e.destroy_now(*e.find_path("A"));
    EXPECT_EQ(fw.current_weapon(), nullptr);
}

// A zombie with a head: shots, the killing-hit call once, the dead-frame call
// every frame while the corpse lasts, and the head-shot rule.
struct ZombieFixture : FrameworkFixture {
    int killed = 0, dead_frames = 0, head_shots = 0;
    // Runs before the test body, so the calls are in place before any zombie is loaded.
    void SetUp() override {
        fps::MatchCalls calls;
        calls.enemy_killed = [this] { ++killed; };
        calls.enemy_dead = [this] { ++dead_frames; };
        calls.head_shot = [this] { ++head_shots; };
        fps::match_calls(e) = calls;
    }
    void load_zombie(float chance) {
        // A head shot does 120 * 0.5 = 60 damage, so a zombie with 100 hit points goes to 40 and
        // dies on the second. The head is at height 1.7 and 10 m ahead, so a level shot from {0,
        // 1.7, 0} along z meets its collider.
        load(R"({"name": "Gun", "components": [{"type": "FpsWeapon", "damage": 120, "fireInterval": 0}]},
                {"name": "Z", "position": [0, 0, 10], "components": [{"type": "FpsZombie", "hitPoints": 100,
                  "corpseSeconds": 0.5}],
                 "children": [{"name": "Head", "position": [0, 1.7, 0], "components": [
                    {"type": "SphereCollider", "radius": 0.3},
                    {"type": "FpsBodyPart", "damageMultiplier": 0.5, "headShotSound": "beep",
                     "slowMotionChance": )" + std::to_string(chance) + R"(}]}]})");
        frames(1);
    }
};

TEST_F(ZombieFixture, HeadShotKillWithinRangeSlowsTimeWhenTheDrawAllows) {
    load_zombie(1.f);
    auto& gun = weapon("Gun");
    ASSERT_TRUE(gun.fire({0, 1.7f, 0}, {0, 0, 1}));
    // The first hit leaves 40 hit points, and a hit that does not kill reports nothing.
    EXPECT_EQ(killed, 0);
    frames(1);
    ASSERT_TRUE(gun.fire({0, 1.7f, 0}, {0, 0, 1}));
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(head_shots, 1);
    EXPECT_TRUE(fps::framework(e).in_bullet_time());
    EXPECT_NEAR(e.time().time_scale(), 0.3f, 1e-6);
    // Ten frames are 0.2 s, well within the corpse's 0.5 s, so the body is still there to report
    // itself.
    frames(10);
    EXPECT_GE(dead_frames, 9);
    frames(80); // 1.5 s of real time
    EXPECT_EQ(e.time().time_scale(), 1.f);
    EXPECT_EQ(e.find_path("Z"), nullptr) << "the corpse went";
    // The count is taken once the corpse has gone. It must then stand still, as the call comes
    // from the zombie itself.
    const int after = dead_frames;
    frames(5);
    EXPECT_EQ(dead_frames, after);
}

TEST_F(ZombieFixture, FailedDrawPlaysOnlyTheSoundAndMarksThePart) {
    load_zombie(0.f);
    auto* part = e.find_path("Z/Head")->get_component<fps::FpsBodyPart>();
    auto* z = e.find_path("Z")->get_component<fps::FpsZombie>();
    // With one hit point left a single shot of 60 kills, so the test needs no second hit.
    z->hitPoints = 1;
    ASSERT_TRUE(weapon("Gun").fire({0, 1.7f, 0}, {0, 0, 1}));
    // The sound alone makes no head_shot call, yet the part is marked, and a marked part gives no
    // further head shot.
    EXPECT_EQ(head_shots, 0);
    EXPECT_TRUE(part->headShotRegistered);
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(fps::framework(e).in_bullet_time());
}

TEST_F(ZombieFixture, FarShotIsNoHeadShot) {
    load_zombie(1.f);
    // The head is now 20 m from the shooter, while the rule already refuses 15 m. The chance of 1
    // leaves distance as the only reason to refuse.
    e.find_path("Z")->set_position({0, 0, 20});
    e.find_path("Z")->get_component<fps::FpsZombie>()->hitPoints = 1;
    frames(1);
    ASSERT_TRUE(weapon("Gun").fire({0, 1.7f, 0}, {0, 0, 1}));
    // The range limits the head shot, not the damage: the kill still counts.
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(e.find_path("Z/Head")->get_component<fps::FpsBodyPart>()->headShotRegistered);
}

TEST_F(FrameworkFixture, PlayerHealthKitAndPanel) {
    e.prefs().set_int("GiveHealth", 2);
    load(R"({"name": "P", "tag": "Player", "components": [{"type": "FpsPlayer", "hitPoints": 100,
               "healthKitText": "Kits", "healthPanel": "Panel"}]},
            {"name": "Kits", "components": [{"type": "Text"}]}, {"name": "Panel", "active": false})");
    frames(1);
    auto* p = e.find_path("P")->get_component<fps::FpsPlayer>();
    p->UseHealthKit();
    EXPECT_EQ(e.prefs().get_int("GiveHealth"), 2) << "full health uses no kit";
    // 100 - 85 leaves 15 hit points, low enough to open the panel, which also stops time.
    p->take_damage(85);
    frames(1);
    EXPECT_TRUE(e.find_path("Panel")->active_self());
    EXPECT_EQ(e.time().time_scale(), 0.f);
    // The kit must work while the time scale is 0, since the panel that offers it has paused the
    // game.
    p->UseHealthKit();
    EXPECT_EQ(p->hitPoints, 100);
    EXPECT_EQ(e.prefs().get_int("GiveHealth"), 1);
    p->HealthPanelResume();
    EXPECT_FALSE(e.find_path("Panel")->active_self());
    // This leaves 10 hit points, fewer than the 15 that opened the panel before, so only the
    // dismissal can keep it shut.
    p->take_damage(90);
    frames(1);
    EXPECT_FALSE(e.find_path("Panel")->active_self()) << "dismissed for the scene";
    EXPECT_EQ(e.time().time_scale(), 1.f);
}

TEST_F(FrameworkFixture, NoHealthPanelOverAPausedGame) {
    load(R"({"name": "P", "tag": "Player", "components": [{"type": "FpsPlayer", "hitPoints": 100,
               "healthKitText": "Kits", "healthPanel": "Panel"}]},
            {"name": "Kits", "components": [{"type": "Text"}]}, {"name": "Panel", "active": false})");
    frames(1);
    // The hit that came with the win: its panel has paused the game.
    e.find_path("P")->get_component<fps::FpsPlayer>()->take_damage(85);
    // Set after the hit but before the next frame, so the player first sees its low health when
    // time has already stopped.
    e.time().set_time_scale(0.f);
    frames(5);
    EXPECT_FALSE(e.find_path("Panel")->active_self());
    // The panel was held back, not dismissed: the first frame with time running opens it without a
    // new hit.
    e.time().set_time_scale(1.f);
    frames(1);
    EXPECT_TRUE(e.find_path("Panel")->active_self()) << "a match that goes on shows it";
}

TEST_F(FrameworkFixture, DeadPlayerReportsGameOverEveryFrameWithoutTheHealthPanel) {
    int over = 0;
    fps::MatchCalls calls;
    calls.game_over = [&] { ++over; };
    fps::match_calls(e) = calls;
    load(R"({"name": "P", "tag": "Player", "components": [{"type": "FpsPlayer", "hitPoints": 30,
               "healthKitText": "Kits", "healthPanel": "Panel"}]},
            {"name": "Kits", "components": [{"type": "Text"}]}, {"name": "Panel", "active": false})");
    frames(1);
    // 30 - 40 is below zero. Health this low would open the panel for a living player.
    e.find_path("P")->get_component<fps::FpsPlayer>()->take_damage(40);
    frames(5);
    // One call for each frame after the hit, so whoever receives game_over must cope with repeats.
    EXPECT_EQ(over, 5);
    EXPECT_FALSE(e.find_path("Panel")->active_self());
}

// NPC deaths: counted or deathmatch, the kill paid, once; the object gone 1.5 s later.
TEST_F(FrameworkFixture, NpcDeathCallsOnceAndGoes) {
    int counted = 0, dead = 0, killed = 0;
    fps::MatchCalls calls;
    calls.counted_enemy_died = [&] { ++counted; };
    calls.enemy_dead = [&] { ++dead; };
    calls.enemy_killed = [&] { ++killed; };
    fps::match_calls(e) = calls;
    load(R"({"name": "N1", "components": [{"type": "NpcShooter", "health": 10, "minimapMarker": "N1/Marker"}],
             "children": [{"name": "Marker"}]},
            {"name": "N2", "components": [{"type": "NpcZombie", "health": 10, "deathmatchNPC": true,
              "smokeTemplate": "Smoke", "leavesRemains": true}]})");
    frames(1);
    // Both NPCs are reached through inventory::NpcEnemy, though the scene gives them different
    // component types.
    for (const char* n : {"N1", "N2"})
        e.find(n)->get_component<inventory::NpcEnemy>()->apply_damage(fps::Hit{.damage = 10});
    frames(5);
    // Five frames have passed and the counts are still single, unlike FpsZombie, whose enemy_dead
    // call repeats while the corpse lasts. Each NPC makes one of the first two calls, and both
    // make enemy_killed.
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(dead, 1);
    EXPECT_EQ(killed, 2);
    EXPECT_EQ(e.find_path("N1/Marker"), nullptr);
    // The scene has no object of this name, so finding one shows that the death made it.
    EXPECT_NE(e.find("Smoke"), nullptr) << "an NPC that leaves remains makes the smoke";
    // 5 + 72 frames make 1.54 s, just past the 1.5 s after which the bodies go.
    frames(72);
    EXPECT_EQ(e.find_path("N1"), nullptr);
    EXPECT_EQ(e.find_path("N2"), nullptr);
}

} // namespace fps_test
