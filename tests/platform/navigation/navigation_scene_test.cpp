// The navigation mesh of a loaded scene: which colliders make ground, which
// block, which are ignored, and an agent from the scene file walking on it.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// A 20 x 20 floor, a wall across the middle, a turned crate; and things that
// must not block: a trigger zone, a falling ball, the player's controller,
// the bunny's own body.
constexpr const char* level = R"({"name": "NavLevel", "objects": [
  {"name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]},
  {"name": "Wall", "position": [0, 1, 0],
   "components": [{"type": "BoxCollider", "size": [0.5, 2, 10]}]},
  {"name": "Crate", "position": [5, 0.75, -6], "rotation": [0, 45, 0],
   "components": [{"type": "BoxCollider", "size": [3, 1.5, 3]}]},
  {"name": "Zone", "position": [-5, 1, 6],
   "components": [{"type": "BoxCollider", "size": [4, 2, 4], "isTrigger": true}]},
  {"name": "Ball", "position": [5, 3, 6],
   "components": [{"type": "SphereCollider"}, {"type": "Rigidbody"}]},
  {"name": "Player", "position": [6, 1, 0],
   "components": [{"type": "CharacterController"}]},
  {"name": "Bunny", "position": [-5, 0, 0],
   "components": [{"type": "NavMeshAgent", "speed": 4, "avoidancePriority": 10}],
   "children": [{"name": "Body", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "size": [0.8, 1, 0.8]}, {"type": "Rigidbody", "isKinematic": true}]}]}
]})";

class NavSceneTest : public ::testing::Test {
protected:
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    NavigationWorld& world() { return *e.system<NavigationWorld>(); }
    void load() { ASSERT_TRUE(e.scenes().load_text_now(level, "nav_level")); }
    bool ground_at(vec3 p) {
        vec3 hit;
        return world().sample_position(p, 0.3f, hit);
    }
};

TEST_F(NavSceneTest, StaticCollidersMakeGroundAndObstaclesTheRestIsIgnored) {
    load();
    ASSERT_TRUE(world().has_mesh());
    EXPECT_TRUE(e.log().contains("Navigation mesh built: "));
    std::vector<std::string> lines;
    ASSERT_TRUE(read_recorder(e, "navigation", lines));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("mesh built: ", 0), 0u);

    EXPECT_TRUE(ground_at({-8.f, 0.f, -8.f}));
    EXPECT_FALSE(ground_at({0.f, 0.f, 0.f}));   // under the wall
    EXPECT_FALSE(ground_at({0.f, 2.f, 0.f}));   // on the wall
    EXPECT_FALSE(ground_at({5.f, 0.f, -6.f}));  // under the crate
    EXPECT_FALSE(ground_at({5.f, 1.5f, -6.f})); // on the crate
    EXPECT_TRUE(ground_at({-5.f, 0.f, 6.f}));   // trigger zone
    EXPECT_TRUE(ground_at({5.f, 0.f, 6.f}));    // under the ball
    EXPECT_TRUE(ground_at({6.f, 0.f, 0.f}));    // where the player stands
    EXPECT_TRUE(ground_at({-5.f, 0.f, 0.f}));   // where the bunny stands
    // The crate is turned by 45 degrees: inside its box bounds (2.12 m out
    // along the axes) but 1.3 m off its face, the ground is still there.
    EXPECT_TRUE(ground_at({7.f, 0.f, -4.f}));
}

TEST_F(NavSceneTest, TheSceneAgentWalksAroundTheWallToThePlayer) {
    load();
    GameObject* bunny = e.find("Bunny");
    ASSERT_TRUE(bunny);
    auto* agent = bunny->get_component<NavMeshAgent>();
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->speed, 4.f);
    EXPECT_EQ(agent->avoidancePriority, 10);
    ASSERT_TRUE(agent->set_destination(e.find("Player")->position()));
    bool through_wall = false;
    int frames = 0;
    for (; frames < 400 && (agent->has_path() || agent->path_pending()); ++frames) {
        e.step(0.02f);
        const vec3 p = bunny->position();
        through_wall = through_wall || (std::abs(p.x) < 0.25f && std::abs(p.z) < 5.f);
    }
    EXPECT_LT(frames, 400);
    EXPECT_FALSE(through_wall);
    EXPECT_LT(glm::length(vec2(bunny->position().x - 6.f, bunny->position().z)), 0.1f);
}

TEST_F(NavSceneTest, AFailedBuildSaysSoAndLeavesNoMesh) {
    load();
    ASSERT_TRUE(world().has_mesh());
    // Ground placed absurdly far off makes the level too big to build.
    GameObject& far = e.create_object("Far");
    far.set_position({0.f, 0.f, 3e5f});
    far.add_component<BoxCollider>()->walkable = true;
    EXPECT_FALSE(world().rebuild());
    EXPECT_FALSE(world().has_mesh());
    EXPECT_TRUE(e.log().contains("Navigation mesh not built: the level reaches 300000 m from the origin, beyond the "
                                 "limit of 100000 m"));
    e.run_frames(5, 0.02f); // agents idle, nothing breaks
    EXPECT_FALSE(e.find("Bunny")->get_component<NavMeshAgent>()->is_on_nav_mesh());

    e.destroy_now(far);
    EXPECT_TRUE(world().rebuild());
    EXPECT_TRUE(e.find("Bunny")->get_component<NavMeshAgent>()->is_on_nav_mesh());
}

TEST_F(NavSceneTest, AgentsOfANewSceneArePlacedOnItsMeshNotTheOldOne) {
    load(); // its wall stands where the next scene's bunny does
    e.step(0.02f);
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "Open", "objects": [
      {"name": "Floor", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]},
      {"name": "Bunny", "position": [0, 0, 2], "components": [{"type": "NavMeshAgent"}]}]})",
                                         "open"));
    e.step(0.02f);
    GameObject* bunny = e.find("Bunny");
    ASSERT_TRUE(bunny);
    EXPECT_TRUE(bunny->get_component<NavMeshAgent>()->is_on_nav_mesh());
    EXPECT_NEAR(bunny->position().x, 0.f, 0.01f);
    EXPECT_NEAR(bunny->position().z, 2.f, 0.01f);
}

TEST_F(NavSceneTest, ASceneWithoutGroundHasNoMeshAndNoError) {
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "Menu", "objects": [{"name": "Canvas"}]})", "menu"));
    e.run_frames(3, 0.02f);
    EXPECT_FALSE(world().has_mesh());
    EXPECT_FALSE(e.log().contains("Navigation mesh"));
}

} // namespace
} // namespace engine
