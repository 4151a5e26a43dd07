/*
 * Drives the first-person controller frame by frame and checks what a player would notice: which
 * weapon is in the hands, how far the keys carry, which footstep clip plays, how a jump ends and
 * how the view toggles. Tests call load first, which builds a scene from JSON text and stores the
 * controller in p; until then p is null. Input goes in as held or tapped keys, a few frames of
 * 0.02 s run, and the results are read from the scene's objects and the controller's own fields.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "effects/targets_for_bunny.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene_manager.h"
#include "player/polygon_fps_controller.h"

namespace {

using engine::KeyCode;

// A player on a wide floor with all three weapon slots; `active` says which
// weapon objects the scene leaves switched on.
std::string player_scene(bool rifle, bool axe, bool pistol) {
    // The words are spliced in without quotes, so they read as JSON booleans.
    auto b = [](bool v) { return v ? "true" : "false"; };
    // The controller's fields name other objects by path, so renaming a child means changing the
    // matching path too. The floor is 1 high and centred at -0.5, which puts its top at y = 0.
    // Walking uses the clip "beep" and running "shot", so the clip name tells these two apart;
    // crouch-walking shares "beep" with walking.
    return std::string(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
        {"name": "Registry", "tag": "targets", "components": [{"type": "targets_for_bunny"}]},
        {"name": "Player", "tag": "Player", "position": [0, 1.05, 0], "components": [
            {"type": "CharacterController"},
            {"type": "Animator", "parameters": ["legs: int", "legs_speed: float"]},
            {"type": "AudioSource", "playOnAwake": false, "loop": true},
            {"type": "polygon_fps_controller", "aim_point": "Hud/Cross", "player_health": 100,
             "ammo_gui": "Hud/Ammo", "health_gui": "Hud/Health", "vertical_aim_bone_default": "Player/Bone",
             "ani": "Player", "controller": "Player", "walk_sound": "Player",
             "walk_clip": "beep", "run_clip": "shot", "walk_side_clip": "music_loop", "walk_duck_clip": "beep",
             "cam": "Player/Bone", "heads": ["Player/Head"], "min_angle": -80, "max_angle": 80,
             "active_assault57": "Player/Rifle", "active_fireaxe": "Player/Axe", "active_old_pistol": "Player/Pistol",
             "Icon_assault57": "Hud/IconRifle", "Icon_fireaxe": "Hud/IconAxe", "Icon_old_pistol": "Hud/IconPistol",
             "animator_obj": "Player/Body"}],
         "children": [
            {"name": "Bone", "rotation": [10, 0, 0]},
            {"name": "Head"}, {"name": "Body"},
            {"name": "Rifle", "active": )") +
           b(rifle) + R"(}, {"name": "Axe", "active": )" + b(axe) + R"(}, {"name": "Pistol", "active": )" + b(pistol) +
           R"(}]},
        {"name": "Hud", "children": [
            {"name": "Cross"}, {"name": "IconRifle"}, {"name": "IconAxe"}, {"name": "IconPistol"},
            {"name": "Ammo", "components": [{"type": "TextMesh"}]},
            {"name": "Health", "components": [{"type": "TextMesh"}]}]}]})";
}

struct Player : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    polygon_fps_controller* p = nullptr;

    // ASSERT_TRUE leaves only this helper when the scene does not load, and p then stays null. The
    // default arguments give a player with just the axe switched on.
    void load(bool rifle = false, bool axe = true, bool pistol = false) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(player_scene(rifle, axe, pistol), "player", &error)) << error;
        frames(5); // settle on the floor
        p = e.find("Player")->get_component<polygon_fps_controller>();
    }
    // Fifty frames make one second of game time: 50 x 0.02 = 1.
    void frames(int n) { e.run_frames(n, 0.02f); }
    // The key stays as set over the following frames, so a test has to release it with false
    // before it can expect the player to stand still.
    void hold(KeyCode k, bool on = true) { e.input().set_key(k, on); }
    // Returns a copy, so a position saved earlier does not move along with the player.
    engine::vec3 at() { return e.find("Player")->position(); }
    engine::AudioSource& steps() { return *e.find("Player")->get_component<engine::AudioSource>(); }
};

// Rifle and pistol both start switched on; the rifle wins, and the pistol goes off together with
// its icon. The expected 10 in saved_roation_X is the pitch the scene gives to Bone, and the 100
// in the health text is player_health.
TEST_F(Player, StartUpRegistersAndTakesTheFirstActiveWeapon) {
    load(true, false, true);
    EXPECT_EQ(e.find("Registry")->get_component<targets_for_bunny>()->bunny_targets.at(0).get(), e.find("Player"));
    EXPECT_TRUE(e.find_path("Player/Rifle")->active_self());
    EXPECT_FALSE(e.find_path("Player/Pistol")->active_self());
    EXPECT_TRUE(e.find_path("Hud/IconRifle")->active_self());
    EXPECT_FALSE(e.find_path("Hud/IconPistol")->active_self());
    EXPECT_TRUE(p->assault57_bool);
    EXPECT_FALSE(p->old_pistol_bool);
    EXPECT_FLOAT_EQ(p->saved_roation_X, 10.f);
    EXPECT_FALSE(e.input().cursor_visible());
    EXPECT_EQ(e.find_path("Hud/Health")->get_component<engine::TextMesh>()->text, "HP : 100");
}

// The axe has no flag in this check: it is recognised by the rifle and pistol flags both being
// false. The ammo text is then the bare separator, with no numbers around it.
TEST_F(Player, AxeInTheHandsShowsTheAmmoSeparator) {
    load();
    EXPECT_EQ(e.find_path("Hud/Ammo")->get_component<engine::TextMesh>()->text, " & ");
    EXPECT_FALSE(p->assault57_bool || p->old_pistol_bool);
}

// Measures speed as distance: 50 frames last one second, so the metres moved equal metres per
// second. In the first case 250 x 0.02 = 5, and times 1.2 gives 6. The diagonal yields 3 on both
// axes, about 4.2 in total, so it is slower than walking straight ahead. Crouching without a
// direction key must not move the player.
TEST_F(Player, DistancesPerSecondByStance) {
    struct Case {
        std::vector<KeyCode> keys;
        float forward, sideways; // metres per second along +z and +x
    };
    const Case cases[] = {
        {{KeyCode::W}, 6.f, 0.f},                        // 250 x 1.2 x 0.02
        {{KeyCode::W, KeyCode::LeftShift}, 9.6f, 0.f},   // 400 x 1.2
        {{KeyCode::D}, 0.f, 3.f},                        // 150 x 1
        {{KeyCode::W, KeyCode::D}, 3.f, 3.f},            // diagonal
        {{KeyCode::C, KeyCode::W}, 2.f, 0.f},            // crouch-walk 100 x 1
        {{KeyCode::C}, 0.f, 0.f},
    };
    load();
    for (const Case& c : cases) {
        for (KeyCode k : c.keys) hold(k);
        frames(5); // get going
        // The cases share one scene and the player is never put back, so the distance is taken
        // from here and not from the start position.
        const engine::vec3 from = at();
        frames(50);
        const engine::vec3 moved = at() - from;
        EXPECT_NEAR(moved.z, c.forward, 0.1f) << int(c.keys[0]);
        EXPECT_NEAR(moved.x, c.sideways, 0.1f) << int(c.keys[0]);
        // Letting go and waiting five frames keeps one case's keys and motion out of the next
        // measurement.
        for (KeyCode k : c.keys) hold(k, false);
        frames(5);
    }
}

// Goes from standing to walking to running and back in a single scene, since the point is that the
// clip changes when the stance changes. The source holds one clip at a time, so its name shows
// which stance was applied last.
TEST_F(Player, FootstepsFollowTheStance) {
    load();
    EXPECT_FALSE(steps().is_playing());
    hold(KeyCode::W);
    frames(2);
    EXPECT_EQ(steps().clip.name, "beep");
    EXPECT_TRUE(steps().is_playing());
    EXPECT_EQ(p->old_state, "walk");
    hold(KeyCode::LeftShift);
    frames(2);
    EXPECT_EQ(steps().clip.name, "shot");
    // The animator must follow the same change as the sound: 3 while running, and 0 again once
    // both keys are up.
    EXPECT_EQ(e.find("Player")->get_component<engine::Animator>()->get_integer("legs"), 3);
    hold(KeyCode::W, false);
    hold(KeyCode::LeftShift, false);
    frames(2);
    EXPECT_FALSE(steps().is_playing());
    EXPECT_EQ(p->old_state, "idle");
    EXPECT_EQ(e.find("Player")->get_component<engine::Animator>()->get_integer("legs"), 0);
}

TEST_F(Player, JumpLiftsAndEndsWhenSpaceIsReleased) {
    load();
    // Taken after load has let the player settle, because the spawn height of 1.05 need not be the
    // resting height.
    const float ground = at().y;
    hold(KeyCode::Space);
    frames(1);
    // The first step only lifts: the ascent waits for a step that starts in the air.
    EXPECT_NEAR(at().y, ground + 0.1f, 0.01f);
    EXPECT_FLOAT_EQ(p->jump_speed, 0.3f);
    // The first frame gave about 0.1, so these nine have to add roughly 1.4 more to pass the next
    // check.
    frames(9);
    const float high = at().y;
    EXPECT_GT(high, ground + 1.5f);
    hold(KeyCode::Space, false);
    frames(100);
    EXPECT_NEAR(at().y, ground, 0.05f); // gravity brought it back
    EXPECT_TRUE(e.find("Player")->get_component<engine::CharacterController>()->isGrounded);
}

// A tap must flip the view once even though three frames run after it. already_toggles_cam has to
// be false again by then, or the second tap could not flip the view back.
TEST_F(Player, QTogglesTheViewOncePerPress) {
    load();
    e.input().tap_key(KeyCode::Q);
    frames(3);
    EXPECT_TRUE(p->cam_toggled);
    EXPECT_FALSE(p->already_toggles_cam);
    e.input().tap_key(KeyCode::Q);
    frames(3);
    EXPECT_FALSE(p->cam_toggled);
    // Sets the flag by hand and calls the method directly, so the head's state is checked without
    // another frame of input.
    p->_3rd = true;
    p->head_3rd_status();
    EXPECT_FALSE(e.find_path("Player/Head")->active_self());
}

} // namespace
