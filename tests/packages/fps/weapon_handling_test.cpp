// Magazines and reloads of the framework's weapons; the player's aim,
// crouch, weapon pick-up and drop keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/fps_weapon.h"
#include "packages/inventory/weapon_manager.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text.h"

namespace fps_test {

using namespace engine;

// Each test gets its own engine, so magazines, key states and picked up weapons do not carry over.
struct WeaponHandling : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Also runs the first frame, so on return the components have started and a weapon with a
    // magazine has it filled.
    void load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [)" + objects + "]}", "weapon test", &error)) << error;
        frames(1);
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    // Callers check the result right after a tap, so the frames that handle the key are run here.
    void tap(KeyCode k) {
        e.input().tap_key(k);
        frames(2);
    }
    fps::FpsWeapon& weapon(const char* path) { return *e.find_path(path)->get_component<fps::FpsWeapon>(); }
};

TEST_F(WeaponHandling, AnEmptyMagazineReloadsFromTheRoundsCarried) {
    // Five rounds for a magazine of three: the first fill is complete and the second has to fall
    // short.
    load(R"({"name": "Gun", "components": [{"type": "FpsWeapon", "ammo": 5, "fireInterval": 0,
               "magazineSize": 3, "reloadTime": 0.5}]})");
    fps::FpsWeapon& gun = weapon("Gun");
    EXPECT_EQ(gun.loaded, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(gun.fire({0, 0, 0}, {0, 0, 1}));
    // ammo counts the loaded rounds too: it falls with every shot, 5 - 3 = 2, and the reload does
    // not take from it.
    EXPECT_EQ(gun.ammo, 2);
    // Empty: the trigger starts the reload instead of a shot.
    EXPECT_FALSE(gun.fire({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(gun.reloading());
    // 24 frames are 0.48 s, just short of the reload time of 0.5 s. The two after them bring it to
    // 0.52 s.
    frames(24);
    EXPECT_EQ(gun.loaded, 0) << "not before the reload time";
    frames(2);
    EXPECT_FALSE(gun.reloading());
    EXPECT_EQ(gun.loaded, 2) << "no more than is carried";

    // Put away in the middle of a reload: nothing is loaded, and it can start again.
    gun.ammo = 10;
    // Takes the magazine from 2 to 1. A magazine that is only partly used may be reloaded as well.
    gun.fire({0, 0, 0}, {0, 0, 1});
    gun.Reload();
    e.find_path("Gun")->set_active(false);
    // 0.6 s is longer than the whole reload, so a timer that kept running while the weapon was
    // away would show as a full magazine.
    frames(30);
    e.find_path("Gun")->set_active(true);
    EXPECT_FALSE(gun.reloading());
    // The round left before the reload is still there: breaking off neither adds nor loses any.
    EXPECT_EQ(gun.loaded, 1);
    gun.Reload();
    EXPECT_TRUE(gun.reloading());
    // A full magazine does not reload.
    frames(30);
    // Nine rounds are carried now, so this time the magazine is filled to its size.
    EXPECT_EQ(gun.loaded, 3);
    gun.Reload();
    EXPECT_FALSE(gun.reloading());
}

TEST_F(WeaponHandling, WithoutAMagazineShotsComeFromTheRoundsCarried) {
    load(R"({"name": "Gun", "components": [{"type": "FpsWeapon", "ammo": 2, "fireInterval": 0}]})");
    fps::FpsWeapon& gun = weapon("Gun");
    // With no magazine there is nothing to fill, so the call is ignored and must not block the
    // shots that follow.
    gun.Reload();
    EXPECT_FALSE(gun.reloading());
    EXPECT_TRUE(gun.fire({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(gun.fire({0, 0, 0}, {0, 0, 1}));
    // Both rounds carried are spent, and no reload can bring more.
    EXPECT_FALSE(gun.fire({0, 0, 0}, {0, 0, 1}));
}

// A player with an owned pistol and an unowned rifle, a rifle pick-up 2 m
// ahead and another 4 m ahead.
const char* player_scene = R"(
  {"name": "P", "tag": "Player", "components": [
     {"type": "FpsPlayer", "eyes": "P/Eyes", "weapons": ["P/Eyes/Pistol", "P/Eyes/Rifle"], "healthKitText": "Kits",
      "healthPanel": "Panel", "aimFieldOfView": 30, "droppedWeapon": "WeaponOnGround", "ammoText": "Ammo"},
     {"type": "WeaponManager", "weapons": ["P/Eyes/Pistol", "P/Eyes/Rifle"]}],
   "children": [{"name": "Eyes", "position": [0, 0.6, 0], "components": [{"type": "Camera", "fieldOfView": 70}],
                 "children": [
     {"name": "Pistol", "components": [{"type": "FpsWeapon", "haveWeapon": true, "ammo": 20, "magazineSize": 10}]},
     {"name": "Rifle", "active": false, "components": [{"type": "FpsWeapon", "ammo": 60}]}]}]},
  {"name": "Near", "position": [0, 0, 2], "components": [{"type": "WeaponPickup", "weaponName": "Rifle"}]},
  {"name": "Far", "position": [0, 0, 4], "components": [{"type": "WeaponPickup", "weaponName": "Rifle"}]},
  {"name": "Kits", "components": [{"type": "Text"}]}, {"name": "Ammo", "components": [{"type": "Text"}]},
  {"name": "Panel", "active": false})";

TEST_F(WeaponHandling, AimingNarrowsTheViewAndGivesBackWhatItWas) {
    load(player_scene);
    auto* cam = e.find_path("P/Eyes")->get_component<Camera>();
    // Aiming lasts as long as the button is held, so the test sets its state instead of tapping
    // it.
    e.input().set_button(InputButton::Fire2, true);
    frames(1);
    // One frame is enough each way: the view jumps to the player's aimFieldOfView and back to the
    // camera's own 70, without easing.
    EXPECT_FLOAT_EQ(cam->fieldOfView, 30.f);
    e.input().set_button(InputButton::Fire2, false);
    frames(1);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 70.f);

    // Crouched, the eyes ease down and come back up.
    e.input().set_key(KeyCode::C, true);
    // The eyes, unlike the view, take time: 20 frames give them 0.4 s to cover the 0.6 between
    // standing and crouched.
    frames(20);
    EXPECT_NEAR(e.find_path("P/Eyes")->local_position().y, 0.f, 1e-4);
    e.input().set_key(KeyCode::C, false);
    frames(20);
    EXPECT_NEAR(e.find_path("P/Eyes")->local_position().y, 0.6f, 1e-4);
}

TEST_F(WeaponHandling, OnlyAWeaponPickedUpHereCanBeDropped) {
    load(player_scene);
    // A weapon with a magazine shows two numbers. The rifle has none and later shows its 60 rounds
    // alone.
    EXPECT_EQ(e.find_path("Ammo")->get_component<Text>()->text, "10 / 10");
    // The pistol is owned from the scene and was not picked up, so the drop key must neither put
    // it away nor leave anything on the ground.
    tap(KeyCode::T);
    EXPECT_TRUE(e.find_path("P/Eyes/Pistol")->active_self()) << "the owned pistol stays in the hands";
    EXPECT_EQ(e.find_path("WeaponOnGround"), nullptr);

    tap(KeyCode::F); // the nearer pick-up only
    EXPECT_EQ(e.find_path("Near"), nullptr);
    EXPECT_NE(e.find_path("Far"), nullptr);
    // The rifle is drawn as soon as it is taken, without a key to switch to it.
    EXPECT_TRUE(e.find_path("P/Eyes/Rifle")->active_self());
    // This mark sets the rifle apart from the owned pistol when the drop key is pressed.
    EXPECT_TRUE(weapon("P/Eyes/Rifle").pickedUp);
    EXPECT_EQ(e.find_path("Ammo")->get_component<Text>()->text, "60");
    tap(KeyCode::F); // the other one is out of reach
    EXPECT_NE(e.find_path("Far"), nullptr);

    // Dropping takes the rifle away, puts the pistol back in the hands and makes an object under
    // the name given in droppedWeapon.
    tap(KeyCode::T);
    EXPECT_FALSE(weapon("P/Eyes/Rifle").haveWeapon);
    EXPECT_TRUE(e.find_path("P/Eyes/Pistol")->active_self());
    GameObject* left = e.find_path("WeaponOnGround");
    ASSERT_NE(left, nullptr);
    // What lies on the ground is a pick-up like those in the scene, and it carries the name of the
    // weapon it gives.
    EXPECT_EQ(left->get_component<WeaponPickup>()->weaponName, "Rifle");
    EXPECT_NEAR(left->position().z, 1.2f, 1e-3) << "ahead of the player";
}

} // namespace fps_test
