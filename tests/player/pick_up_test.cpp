/*
 * Plays the pick-up key in a running engine: a template is laid in front of the player's eye, E is
 * tapped, and the weapon's flags, the active parts and the tagged objects in the level show what
 * was mounted, dropped or refused. Each test begins with load(), which sets the pointers that
 * lay() and the checks use. lying() looks at the whole level, so drops from an earlier step count
 * too unless the test destroys them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/scene_manager.h"
#include "player/equipment.h"
#include "player/polygon_fps_controller.h"
#include "tests/player/player_scene.h"
#include "weapons/assault57.h"
#include "weapons/old_pistol.h"

namespace {

using engine::KeyCode;

struct PickUp : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // These three point into the loaded scene and are null until load() has run.
    polygon_fps_controller* p = nullptr;
    assault57* rifle = nullptr;
    old_pistol* pistol = nullptr;

    void load(const char* in_hands) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(armed_player_scene(in_hands), "armed player", &error)) << error;
        frames(5);
        p = e.find("Player")->get_component<polygon_fps_controller>();
        rifle = e.find_path("Player/Bone/Rifle")->get_component<assault57>();
        pistol = e.find_path("Player/Bone/Pistol")->get_component<old_pistol>();
        // An unfilled reference in the scene fails here, by name, and not later as a puzzling
        // pick-up result.
        ASSERT_FALSE(e.log().contains("missing reference")) << "scene incomplete";
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    // A pick-up held still in front of the eye, `distance` ahead.
    engine::GameObject& lay(engine::TemplateRef polygon_fps_controller::*which, float distance = 3.f) {
        // The template is chosen by its field on the controller, so p must be set. The offset runs
        // along world +z, which is straight ahead only while the player has not turned.
        const engine::vec3 eye = e.find_path("Player/Bone/Cam")->position();
        engine::GameObject* o = e.instantiate(p->*which, eye + engine::vec3{0.f, 0.f, distance}, engine::quat_identity);
        o->get_component<engine::Rigidbody>()->isKinematic = true;
        return *o;
    }
    void use() {
        // The frames after the tap let the key be handled and the used-up object and the drop show
        // in the level.
        e.input().tap_key(KeyCode::E);
        frames(3);
    }
    // Every pick-up lying in the level, by ID.
    std::vector<std::string> lying() {
        std::vector<std::string> ids;
        for (engine::GameObject* o : e.find_all_with_tag("eq")) ids.push_back(o->get_component<equipment>()->ID);
        // Sorted, so the checks do not depend on the order of the search; duplicates stay in and
        // would show a double drop.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(PickUp, RifleSightsSwapAndUnderBarrelPairsKeepTheirPartner) {
    load("Rifle");
    ASSERT_TRUE(p->assault57_bool);
    // Setting a flag alone is not the whole fitting: change_equipment() is called after it to
    // bring the weapon in line.
    rifle->red_dot_b_bool = true;
    rifle->change_equipment();
    // A Ref compares equal to nullptr once its object is destroyed, which is how the tests see
    // that a pick-up was used up.
    engine::Ref<engine::GameObject> scope = lay(&polygon_fps_controller::scope_a);
    use();
    EXPECT_TRUE(scope == nullptr);
    EXPECT_TRUE(rifle->scope_a_bool);
    EXPECT_FALSE(rifle->red_dot_b_bool);
    EXPECT_TRUE(rifle->scope_a->active_self());
    EXPECT_TRUE(rifle->Equipment_holder_a_bool);
    EXPECT_EQ(lying(), std::vector<std::string>{"red_dot_b"}); // dropped at the player
    EXPECT_FALSE(e.log().contains("worked"));

    // Under-barrel: lamp_laser_b pushes off lamp_a only; laser_a (other pair) stays.
    for (engine::GameObject* o : e.find_all_with_tag("eq")) e.destroy_now(*o);
    rifle->lamp_a_bool = rifle->laser_a_bool = true;
    rifle->change_equipment();
    lay(&polygon_fps_controller::lamp_laser_b);
    use();
    EXPECT_TRUE(rifle->lamp_laser_b_bool);
    EXPECT_TRUE(rifle->laser_a_bool);
    EXPECT_FALSE(rifle->lamp_a_bool);
    EXPECT_EQ(lying(), std::vector<std::string>{"lamp_a"});

    // Taking one that is already on consumes the pick-up and drops nothing.
    lay(&polygon_fps_controller::lamp_laser_b);
    use();
    // This lamp_a is left from the step before; a second entry would mean something was dropped.
    EXPECT_EQ(lying(), std::vector<std::string>{"lamp_a"});

    // The aim camera then uses the scope's position.
    rifle->scope_a_cam = {0.f, 0.1f, 0.2f};
    e.input().set_button(engine::InputButton::Fire2, true);
    // 0.6 s for the camera to settle at the aiming position.
    frames(30);
    EXPECT_NEAR(e.find_path("Player/Bone/Cam")->local_position().z, 0.2f, 1e-3f);
}

TEST_F(PickUp, PistolGroupsAndWhatItRefuses) {
    load("Pistol");
    pistol->lamp_laser_a_bool = true;
    pistol->change_equipment();
    // On the pistol these two exclude each other, so the old one must end up on the ground.
    lay(&polygon_fps_controller::laser_a);
    use();
    EXPECT_TRUE(pistol->laser_a_bool);
    EXPECT_FALSE(pistol->lamp_laser_a_bool);
    EXPECT_EQ(lying(), std::vector<std::string>{"lamp_laser_a"});
    // A rifle-only sight stays where it lies.
    engine::Ref<engine::GameObject> scope = lay(&polygon_fps_controller::scope_a, 5.f);
    use();
    EXPECT_TRUE(scope != nullptr);
    EXPECT_FALSE(pistol->scope_a_bool);
}

TEST_F(PickUp, NothingMountsOnTheAxeAndAWallBlocksTheReach) {
    load("Axe");
    engine::Ref<engine::GameObject> scope = lay(&polygon_fps_controller::scope_a);
    use();
    EXPECT_TRUE(scope != nullptr);
    EXPECT_FALSE(rifle->scope_a_bool);
    // It lies 3 m ahead on the same line as the wall and the pistol to come, and would be met
    // first.
    e.destroy_now(*scope);

    engine::GameObject& wall = e.create_object("Wall");
    wall.set_position(e.find_path("Player/Bone/Cam")->position() + engine::vec3{0.f, 0.f, 8.f});
    wall.add_component<engine::BoxCollider>()->size = {4.f, 4.f, 0.2f};
    // Wall at 8 m, pistol at 12 m on the same line, so the wall is what stops the reach. Once it
    // is gone the same tap succeeds from the same distance.
    engine::Ref<engine::GameObject> far_pistol = lay(&polygon_fps_controller::drop_old_pistol, 12.f);
    use();
    EXPECT_TRUE(far_pistol != nullptr);
    e.destroy_now(wall);
    use(); // any distance with a clear line
    EXPECT_TRUE(far_pistol == nullptr);
    EXPECT_TRUE(p->old_pistol_bool);
}

TEST_F(PickUp, TakingAWeaponDropsTheOneInTheHandsAndKeepsAttachments) {
    load("Rifle");
    // Set while the pistol is not in the hands; its part and its ammunition must show when it
    // comes up.
    pistol->suppressor_c_bool = true; // fitted earlier
    pistol->magazine_current = 7;
    pistol->stored_bullets = 20;
    lay(&polygon_fps_controller::drop_old_pistol);
    use();
    EXPECT_TRUE(p->old_pistol_bool);
    EXPECT_FALSE(p->assault57_bool);
    EXPECT_FALSE(e.find_path("Player/Bone/Rifle")->active_self());
    EXPECT_TRUE(e.find_path("Player/Bone/Pistol")->active_self());
    EXPECT_TRUE(pistol->suppressor_c->active_self());
    EXPECT_EQ(lying(), std::vector<std::string>{"Assault57"});
    engine::GameObject* dropped = e.find_with_tag("eq");
    // Three frames of falling, 0.06 s, cost only about 2 cm of the 2 m, so over 1 m is a wide
    // margin.
    EXPECT_GT(dropped->position().y, e.find("Player")->position().y + 1.f); // 2 up, then falling
    EXPECT_EQ(e.find_path("Hud/Ammo")->get_component<engine::TextMesh>()->text, "7 / 20");

    // The same weapon again: the one in the hands goes down, the new one comes up.
    for (engine::GameObject* o : e.find_all_with_tag("eq")) e.destroy_now(*o);
    // The rifle dropped before has been cleared away, so the one entry expected below is the
    // pistol from the hands.
    lay(&polygon_fps_controller::drop_old_pistol);
    use();
    EXPECT_TRUE(p->old_pistol_bool);
    EXPECT_EQ(lying(), std::vector<std::string>{"old_pistol"});
    // The attachment belongs to the player's own pistol component, so swapping pick-ups does not
    // strip it.
    EXPECT_TRUE(pistol->suppressor_c_bool);
}

} // namespace
