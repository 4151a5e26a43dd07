// The articulated figures of the enemies and the menu's soldiers, as the
// game's templates ship them (scripts/make_figures.py writes them).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_manager.h"
#include "packages/fps/fps_body_part.h"
#include "packages/fps/fps_weapon.h"
#include "packages/fps/fps_zombie.h"
#include "packages/fps/match_calls.h"
#include "packages/inventory/npc_enemy.h"

namespace fps_test {

using namespace engine;

struct Figures : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    void load(const std::string& objects) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [)" + objects + "]}", "figures test", &error)) << error;
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    Animator& animator(const char* path) { return *e.find_path(path)->get_component<Animator>(); }
};

const char* const rig_parts[] = {"Rig/Pelvis", "Rig/Pelvis/Chest", "Rig/Pelvis/Chest/Skull",
                                 "Rig/Pelvis/Chest/UpperArmL", "Rig/Pelvis/Chest/UpperArmL/ForearmL",
                                 "Rig/Pelvis/Chest/UpperArmR", "Rig/Pelvis/Chest/UpperArmR/ForearmR",
                                 "Rig/Pelvis/ThighL", "Rig/Pelvis/ThighL/ShinL", "Rig/Pelvis/ThighR",
                                 "Rig/Pelvis/ThighR/ShinR"};

TEST_F(Figures, EveryFigureHasItsPartsKitAndAClipForEachState) {
    struct Case {
        const char* name;
        std::vector<std::string> kit;    // parts beyond the body
        std::vector<std::string> states; // each with a clip
        float removal_seconds;           // the Die clip must be over before the body goes
    };
    const std::vector<std::string> soldier_states = {"Idle", "Walk", "Run", "Aim", "Shoot", "Hit", "Die"};
    const std::vector<std::string> zombie_states = {"Idle", "Walk", "Run", "Attack", "Hit", "Die"};
    const std::vector<std::string> soldier_kit = {"Rig/Pelvis/Chest/Skull/Helmet", "Rig/Pelvis/Chest/Vest",
                                                  "Rig/Pelvis/Chest/Rifle"};
    const Case cases[] = {
        {"NpcShooter", soldier_kit, soldier_states, inventory::npc_removal_seconds},
        {"DeathmatchNpc", soldier_kit, soldier_states, inventory::npc_removal_seconds},
        {"NpcZombie", {"Rig/Pelvis/Chest/Wound"}, zombie_states, inventory::npc_removal_seconds},
        {"Zombie", {"Rig/Pelvis/Chest/Wound"}, zombie_states, fps::FpsZombie{}.corpseSeconds},
        {"MenuSoldier", soldier_kit, {"Idle"}, 0.f}, // the menu's soldiers only stand
    };
    std::string objects;
    for (const Case& c : cases)
        objects += std::string(objects.empty() ? "" : ",") + R"({"template": ")" + c.name + R"(", "name": ")" +
                   c.name + R"("})";
    load(objects);
    frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = e.find_path(c.name);
        ASSERT_TRUE(root);
        // Parts with renderers: the body and its kit, few enough to draw cheaply.
        int parts = 0;
        for (const char* p : rig_parts) {
            GameObject* o = root->find_child(p);
            ASSERT_TRUE(o) << p;
            EXPECT_TRUE(o->get_component<MeshRenderer>()) << p;
            ++parts;
        }
        for (const std::string& p : c.kit) {
            GameObject* o = root->find_child(p);
            ASSERT_TRUE(o) << p;
            EXPECT_TRUE(o->get_component<MeshRenderer>()) << p;
            ++parts;
        }
        const auto renderers = root->find_child("Rig")->get_components_in_children<MeshRenderer>();
        EXPECT_EQ(static_cast<int>(renderers.size()), parts);
        EXPECT_GE(parts, 10);
        EXPECT_LE(parts, 14);

        Animator& a = *root->get_component<Animator>();
        EXPECT_TRUE(a.table_errors().empty()) << a.table_errors().front();
        EXPECT_GT(a.posed_part_count(), 0u);
        for (const std::string& s : c.states) {
            const int i = a.table().find_state(s);
            ASSERT_GE(i, 0) << s;
            EXPECT_TRUE(a.state_clip(i)) << s;
        }
        if (c.removal_seconds > 0.f) {
            // The fall is over, and the body on the ground, before it goes.
            const int die = a.table().find_state("Die");
            const PoseClip* clip = a.state_clip(die);
            EXPECT_FALSE(clip->loop);
            EXPECT_LT(a.table().states[static_cast<std::size_t>(die)].length, c.removal_seconds);
            const auto rig = std::find_if(clip->tracks.begin(), clip->tracks.end(),
                                          [](const PoseTrack& t) { return t.bone == "Rig"; });
            ASSERT_NE(rig, clip->tracks.end());
            const vec3 up = rig->rotation_at(clip->length) * vec3_up;
            EXPECT_LT(std::abs(up.y), 0.05f) << "lying flat";
        }
    }
}

// The hit areas are what they were: body and head colliders on the root's
// children, the head worth three; the figure's parts catch no shots.
TEST_F(Figures, ShotsStillFindTheZombiesHeadAndBody) {
    load(R"({"name": "Gun", "components": [{"type": "FpsWeapon", "damage": 10, "fireInterval": 0, "range": 50}]},
            {"template": "Zombie", "name": "Z", "position": [0, 0, 10], "rotation": [0, 180, 0]})");
    frames(3);
    auto& z = *e.find_path("Z")->get_component<fps::FpsZombie>();
    auto& gun = *e.find_path("Gun")->get_component<fps::FpsWeapon>();
    for (GameObject* o : {e.find_path("Z")->find_child("Rig")})
        EXPECT_TRUE(o->get_components_in_children<Collider>().empty());
    ASSERT_TRUE(gun.fire({0, 1.72f, 0}, {0, 0, 1}));
    frames(1);
    EXPECT_EQ(z.hitPoints, 70) << "a head shot";
    ASSERT_TRUE(gun.fire({0, 0.8f, 0}, {0, 0, 1}));
    frames(1);
    EXPECT_EQ(z.hitPoints, 60) << "a body shot";
}

// What the enemy does shows on its figure: a hit flinches, a kill falls, and
// the object goes when the Part says, lying down by then.
TEST_F(Figures, AZombieFlinchesThenFallsBeforeItGoes) {
    int killed = 0;
    fps::MatchCalls calls;
    calls.enemy_killed = [&] { ++killed; };
    fps::match_calls(e) = calls;
    load(R"({"template": "Zombie", "name": "Z", "position": [0, 0, 10], "rotation": [0, 180, 0]})");
    frames(3);
    auto& z = *e.find_path("Z")->get_component<fps::FpsZombie>();
    Animator& a = animator("Z");
    GameObject* skull = e.find_path("Z")->find_child("Rig/Pelvis/Chest/Skull");
    EXPECT_EQ(a.current_state_info().name, "Idle");
    EXPECT_GT(skull->position().y, 1.4f);

    z.Damage(10);
    frames(1);
    EXPECT_EQ(a.current_state_info().name, "Hit");
    frames(30);
    EXPECT_EQ(a.current_state_info().name, "Idle");

    z.Damage(1000);
    EXPECT_EQ(killed, 1);
    EXPECT_TRUE(a.get_bool("dead"));
    // The root stays upright: the clip lays the body down.
    EXPECT_NEAR(e.find_path("Z")->euler_angles().x, 0.f, 0.01f);
    frames(15); // 0.3 s: still falling
    EXPECT_EQ(a.current_state_info().name, "Die");
    EXPECT_GT(skull->position().y, 0.6f);
    frames(60); // 1.5 s: down
    EXPECT_LT(skull->position().y, 0.45f);
    ASSERT_TRUE(e.find_path("Z"));
    for (Collider* c : e.find_path("Z")->get_components_in_children<Collider>(true)) EXPECT_FALSE(c->enabled());
    frames(static_cast<int>((z.corpseSeconds - 1.5f) / 0.02f) + 2);
    EXPECT_FALSE(e.find_path("Z"));
}

} // namespace fps_test
