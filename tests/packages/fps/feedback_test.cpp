/*
 * Checks the hit feedback twice: first the plain formulas, against tables of values, then a small
 * scene in which shots and blows reach the HUD. In the scene a shot goes from the weapon to a body
 * part of the zombie, and from there to the HUD's counters and the impact effects; a blow goes to
 * the HUD directly or through the player. Counters can be read straight after the action. The
 * HUD's images and texts are read after a frame has run, because that is when they are switched on
 * or off.
 */
#include <gtest/gtest.h>

#include <string>

#include "packages/fps/feedback_rules.h"
#include "packages/fps/fps_impacts.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/fps_weapon.h"
#include "packages/fps/hit_feedback.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace fps_test {

using namespace engine;
namespace fb = fps::feedback;

TEST(FeedbackRules, BearingAndSideOfTheAttacker) {
    // Player at the origin looking along +z (our axes: +x is to the right).
    struct Case { vec3 attacker, forward; float bearing; fb::Side side; };
    // Bearings are degrees from the view direction, positive clockwise from above. In the row
    // looking right and down, the view flattened to the ground points along +x, so an attacker at
    // +z is at -90. Where no horizontal direction exists, at the player's own spot or with a view
    // straight down, the result falls back to 0 and front.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 1}, 0.f, fb::Side::front},
        {{5, 0, 0}, {0, 0, 1}, 90.f, fb::Side::right},
        {{-5, 0, 0}, {0, 0, 1}, -90.f, fb::Side::left},
        {{0, 0, -5}, {0, 0, 1}, 180.f, fb::Side::back},
        {{5, 3, 5}, {0, 0, 1}, 45.f, fb::Side::right},   // a boundary goes clockwise; height does not count
        {{-5, 0, 5}, {0, 0, 1}, -45.f, fb::Side::front},
        {{5, 0, 0}, {1, 0, 0}, 0.f, fb::Side::front},    // turned to face it
        {{0, 0, 5}, {1, -0.5f, 0}, -90.f, fb::Side::left}, // looking right and down: ahead is on the left
        {{0, 0, 0}, {0, 0, 1}, 0.f, fb::Side::front},    // at the player's own spot
        {{0, 0, 5}, {0, -1, 0}, 0.f, fb::Side::front},   // a view straight down has no heading
    };
    for (const Case& c : cases) {
        const float b = fb::attacker_bearing(c.attacker, {0, 0, 0}, c.forward);
        EXPECT_NEAR(b, c.bearing, 1e-3f) << c.attacker.x << "," << c.attacker.z;
        // Takes the computed angle and not the one in the table, so the rows at 45 and -45 also
        // need the angle to land on the right side of the boundary.
        EXPECT_EQ(fb::side_of(b), c.side) << b;
    }
    // Each side is a quarter turn that includes its lower edge: front from -45, right from 45,
    // back from 135, left from -135. Straight behind can come out as 180 or -180, and both must be
    // back.
    EXPECT_EQ(fb::side_of(-180.f), fb::Side::back);
    EXPECT_EQ(fb::side_of(135.f), fb::Side::back);
    EXPECT_EQ(fb::side_of(-135.f), fb::Side::left);
}

TEST(FeedbackRules, MarkerFadesAfterItsFirstThird) {
    struct Case { float age, seconds, alpha; };
    // With 0.3 s the marker stays full for 0.1 s and fades over the other 0.2 s, so at 0.2 s it is
    // halfway, at 0.5. Ages before the start or past the end give 0, as does a duration of 0,
    // where a fraction of the time would have no meaning.
    const Case cases[] = {{-0.01f, 0.3f, 0.f}, {0.f, 0.3f, 1.f}, {0.1f, 0.3f, 1.f}, {0.2f, 0.3f, 0.5f},
                          {0.3f, 0.3f, 0.f}, {5.f, 0.3f, 0.f}, {0.f, 0.f, 0.f}};
    for (const Case& c : cases) EXPECT_NEAR(fb::marker_alpha(c.age, c.seconds), c.alpha, 1e-4f) << c.age;
}

TEST(FeedbackRules, VignetteGrowsBelowAThirdOfHealth) {
    struct Case { int health, full; float strength; };
    // The edge starts below 35 of 100 and grows evenly to 1 at no health: 34 gives about 0.03 and
    // 20 about 0.43. Health below 0 or above full is clamped, and a full health of 0 gives no edge
    // at all.
    const Case cases[] = {{100, 100, 0.f}, {35, 100, 0.f}, {34, 100, 1.f - 34.f / 35.f}, {20, 100, 1.f - 20.f / 35.f},
                          {0, 100, 1.f},   {-40, 100, 1.f}, {5, 0, 0.f},  {200, 100, 0.f}};
    for (const Case& c : cases) EXPECT_NEAR(fb::vignette_strength(c.health, c.full), c.strength, 1e-4f) << c.health;
    float last = 0.f;
    // Walks through every whole value, since the table above could miss a dip between its points.
    for (int h = 100; h >= 0; --h) {
        const float v = fb::vignette_strength(h, 100);
        EXPECT_GE(v, last) << "never lighter as health falls, at " << h;
        last = v;
    }
}

TEST(FeedbackRules, KickJumpsThenSettles) {
    EXPECT_EQ(fb::hurt_kick(-0.1f, 0.3f, 4.f), 0.f);
    EXPECT_NEAR(fb::hurt_kick(0.f, 0.3f, 4.f), 4.f, 1e-5f);
    // Halfway through, a quarter of the peak is left: 4 * 0.5 * 0.5 = 1. A straight fall would
    // give 2.
    EXPECT_NEAR(fb::hurt_kick(0.15f, 0.3f, 4.f), 1.f, 1e-5f);
    EXPECT_EQ(fb::hurt_kick(0.3f, 0.3f, 4.f), 0.f);
    // Starts above the peak of 4, so the first comparison holds.
    float last = 5.f;
    for (float t = 0.f; t < 0.3f; t += 0.01f) {
        const float k = fb::hurt_kick(t, 0.3f, 4.f);
        EXPECT_LE(k, last);
        last = k;
    }
}

TEST(FeedbackRules, ImpactKindBySurface) {
    // A living target comes first, whatever the normal. Otherwise the upward part of the normal
    // decides: a slope with 0.8 is still ground, while an upright face or a ceiling counts as
    // wall.
    EXPECT_EQ(fps::surface_of(true, {0, 1, 0}), fps::Surface::flesh);
    EXPECT_EQ(fps::surface_of(false, {0, 1, 0}), fps::Surface::ground);
    EXPECT_EQ(fps::surface_of(false, {0.6f, 0.8f, 0}), fps::Surface::ground);
    EXPECT_EQ(fps::surface_of(false, {1, 0, 0}), fps::Surface::wall);
    EXPECT_EQ(fps::surface_of(false, {0, -1, 0}), fps::Surface::wall);
}

// A level in little: a gun, a zombie with a head, the HUD's feedback and an impact ring.
struct FeedbackFixture : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // The numbers in this layout carry the tests. 60 damage against 100 hit points means that the
    // second hit kills, and a fire interval of 0 lets shots follow without waiting. The head sits
    // at height 1.7 and the chest at 1.0, both 10 ahead of the gun, which is where the tests aim.
    // The ground's top lies at -0.5.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
            {"name": "Ground", "position": [0, -1, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
            {"name": "Gun", "components": [{"type": "FpsWeapon", "weaponName": "Ak47", "damage": 60, "fireInterval": 0,
                                            "ammo": 50, "muzzleFlash": "Gun/Flash"}],
             "children": [{"name": "Flash"}]},
            {"name": "Z", "position": [0, 0, 10], "components": [{"type": "FpsZombie", "hitPoints": 100}],
             "children": [
                {"name": "Head", "position": [0, 1.7, 0], "components": [
                    {"type": "SphereCollider", "radius": 0.3},
                    {"type": "FpsBodyPart", "damageMultiplier": 1, "headShotSound": "beep", "slowMotionChance": 0}]},
                {"name": "Chest", "position": [0, 1.0, 0], "components": [
                    {"type": "SphereCollider", "radius": 0.3}, {"type": "FpsBodyPart"}]}]},
            {"name": "Impacts", "components": [{"type": "FpsImpacts", "ground": ["Impacts/G"], "flesh": ["Impacts/F"]}],
             "children": [{"name": "G", "components": [{"type": "ParticleSystem", "playOnAwake": false, "looping": false}]},
                          {"name": "F", "components": [{"type": "ParticleSystem", "playOnAwake": false, "looping": false}]}]},
            {"name": "Player", "tag": "Player", "components": [{"type": "CharacterController"},
                {"type": "FpsPlayer", "hitPoints": 100, "healthKitText": "Canvas/Kits", "healthPanel": "Canvas/Kits",
                 "healthPanelDismissed": true, "feedback": "Canvas/HUD", "deathSound": "explosion"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Kits", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                {"name": "HUD", "components": [{"type": "AudioSource", "playOnAwake": false},
                    {"type": "HitFeedback", "hitMarker": "Canvas/HUD/Hit", "headMarker": "Canvas/HUD/Head",
                     "arrows": ["Canvas/HUD/A0", "Canvas/HUD/A1", "Canvas/HUD/A2", "Canvas/HUD/A3"],
                     "vignette": "Canvas/HUD/Edge", "killLine": "Canvas/HUD/Line", "hitSound": "beep",
                     "killSound": "shot", "markerSeconds": 0.3}],
                 "children": [
                    {"name": "Hit", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "Head", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "A0", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "A1", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "A2", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "A3", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "Edge", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                    {"name": "Line", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}
        ]})", "feedback test", &error)) << error;
        e.run_frames(1, 0.02f);
    }
    fps::FpsWeapon& gun() { return *e.find_path("Gun")->get_component<fps::FpsWeapon>(); }
    fps::HitFeedback& hud() { return *e.find_path("Canvas/HUD")->get_component<fps::HitFeedback>(); }
    // Reads the object's own flag and ignores its parents. The path must exist, as the result of
    // the lookup is used unchecked.
    bool shown(const char* path) { return e.find_path(path)->active_self(); }
};

TEST_F(FeedbackFixture, BodyHitMarksThenHeadKillMarksAndWritesTheKillLine) {
    ASSERT_TRUE(gun().fire({0, 1.0f, 0}, {0, 0, 1})); // the chest: 60 of 100
    EXPECT_EQ(hud().hits, 1);
    EXPECT_EQ(hud().headHits, 0);
    EXPECT_EQ(hud().kills, 0);
    EXPECT_TRUE(shown("Gun/Flash"));
    EXPECT_EQ(e.find_path("Impacts")->get_component<fps::FpsImpacts>()->shown, 1);
    // The counters above moved within fire() itself, but the marker needs a frame to appear.
    e.run_frames(1, 0.02f);
    EXPECT_TRUE(shown("Canvas/HUD/Hit"));
    EXPECT_FALSE(shown("Canvas/HUD/Head"));
    // Together with the frame above this makes 16 frames, or 0.32 s.
    e.run_frames(15, 0.02f); // past the marker's 0.3 s and the flash
    EXPECT_FALSE(shown("Canvas/HUD/Hit"));
    EXPECT_FALSE(shown("Gun/Flash"));

    // The zombie has 40 left and the head's multiplier is 1, so the same 60 damage is enough. A
    // head hit is counted in hits as well as in headHits.
    ASSERT_TRUE(gun().fire({0, 1.7f, 0}, {0, 0, 1})); // the head: the killing hit
    EXPECT_EQ(hud().hits, 2);
    EXPECT_EQ(hud().headHits, 1);
    EXPECT_EQ(hud().kills, 1);
    e.run_frames(1, 0.02f);
    EXPECT_TRUE(shown("Canvas/HUD/Head"));
    EXPECT_TRUE(shown("Canvas/HUD/Line"));
    // The first word is the gun's weaponName from the layout. "Zombie" is not the target's object
    // name, which is Z here.
    EXPECT_EQ(e.find_path("Canvas/HUD/Line")->get_component<Text>()->text, "Ak47 > Zombie  HEAD SHOT");
}

TEST_F(FeedbackFixture, MissShowsAnImpactButNoMarker) {
    // The ray falls 1.5 to the ground's top and moves 0.3 forward on the way, far from the zombie
    // at 10.
    ASSERT_TRUE(gun().fire({0, 1.0f, 0}, {0, -1, 0.2f})); // into the ground short of the zombie
    e.run_frames(1, 0.02f);
    EXPECT_EQ(hud().hits, 0);
    EXPECT_FALSE(shown("Canvas/HUD/Hit"));
    EXPECT_TRUE(e.find_path("Impacts/G")->get_component<ParticleSystem>()->is_playing());
    EXPECT_FALSE(e.find_path("Impacts/F")->get_component<ParticleSystem>()->is_playing());
}

TEST_F(FeedbackFixture, BlowShowsTheArrowOfItsSideAndKicksThenSettles) {
    // Called directly with the attacker, the player's spot and the view direction, so the player's
    // health stays at 100 and the red edge can come from the blow alone.
    hud().show_hurt({-5, 0, 0}, {0, 0, 0}, {0, 0, 1}); // from the left
    EXPECT_GT(hud().kick(), 3.9f);
    e.run_frames(1, 0.02f);
    EXPECT_FALSE(shown("Canvas/HUD/A0"));
    // A3 is the left arrow and A1, in the next test, the right one, so the order of the arrows
    // list in the layout matters.
    EXPECT_TRUE(shown("Canvas/HUD/A3"));
    EXPECT_TRUE(shown("Canvas/HUD/Edge")) << "the edge pulses on a blow";
    e.run_frames(100, 0.02f);
    EXPECT_EQ(hud().kick(), 0.f);
    EXPECT_FALSE(shown("Canvas/HUD/A3"));
    EXPECT_FALSE(shown("Canvas/HUD/Edge"));
    // Written straight to the field and not through take_damage(), so no new blow is reported:
    // hurts is still 1 at the end. The edge now follows health alone, at 1 - 10/35, or about 0.71.
    e.find_path("Player")->get_component<fps::FpsPlayer>()->hitPoints = 10; // low health: the edge stays
    e.run_frames(1, 0.02f);
    EXPECT_TRUE(shown("Canvas/HUD/Edge"));
    EXPECT_NEAR(e.find_path("Canvas/HUD/Edge")->get_component<Image>()->color.w, 1.f - 10.f / 35.f, 1e-4f);
    EXPECT_EQ(hud().hurts, 1);
}

TEST_F(FeedbackFixture, PlayerHurtFromASideShowsThatArrowAndCriesOnceAtDeath) {
    auto& player = *e.find_path("Player")->get_component<fps::FpsPlayer>();
    // Blows are placed relative to where the player stands after set-up, so the side does not
    // depend on coordinates in the layout.
    const vec3 at = e.find_path("Player")->position();
    player.take_damage(30, at + vec3{4, 0, 0}); // to the right of a player looking along +z
    e.run_frames(1, 0.02f);
    EXPECT_EQ(hud().hurts, 1);
    EXPECT_TRUE(shown("Canvas/HUD/A1"));
    EXPECT_EQ(player.hitPoints, 70);
    // 80 against the remaining 70 is the fatal blow, and it plays the layout's deathSound,
    // "explosion".
    player.take_damage(80, at + vec3{0, 0, -4});
    player.take_damage(5, at + vec3{0, 0, -4}); // already down: no second cry
    e.run_frames(1, 0.02f);
    std::vector<std::string> lines;
    ASSERT_TRUE(read_recorder(e, "audio", lines));
    int cries = 0;
    // Adds 1 for a line that holds both words, so a line that names the clip without playing it
    // does not count.
    for (const auto& l : lines) cries += l.find("explosion") != std::string::npos && l.find("play") != std::string::npos;
    EXPECT_EQ(cries, 1);
}

} // namespace fps_test
