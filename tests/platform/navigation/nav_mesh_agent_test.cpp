// Agents walking a crowd on meshes built from triangle soups, stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/render/camera.h"

namespace engine {
namespace {

// 50 frames make a second, which turns the frame limits below into times: 250 frames are 5 s.
constexpr float frame = 0.02f;
// Half a metre thick and 10 m long across the middle of the ground, which leaves a 5 m gap at each
// end. A walk from x = -5 to x = 5 along z = 0 has to go round one of them.
const NavMeshInput::Box wall{{-0.25f, 0.f, -5.f}, {0.25f, 2.f, 5.f}};

// Height is ignored, so an agent standing on top of a box also counts as inside it;
// ObstacleTopsAreNeverReached needs that.
bool inside_xz(vec3 p, const NavMeshInput::Box& b) {
    return p.x > b.min.x && p.x < b.max.x && p.z > b.min.z && p.z < b.max.z;
}

// Leaves height out, because an agent's y may differ a little from the ground's; the tests allow
// 0.06 for that.
float dist_xz(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

// Each test gets its own engine, but the rounds of a loop inside one test share it. Those loops
// therefore destroy their agents before the next round, or the old ones would stay in the crowd.
class NavAgentTest : public ::testing::Test {
protected:
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};

    NavigationWorld& world() { return *e.system<NavigationWorld>(); }

    // 20 x 20 m of ground with the given obstacle boxes.
    void build(std::initializer_list<NavMeshInput::Box> boxes = {}) {
        // An ASSERT returns only from the function it is in, so after a failure here the calling
        // test still runs on.
        NavMeshInput in;
        in.add_ground_rect(-10.f, -10.f, 10.f, 10.f);
        for (const auto& b : boxes) in.add_obstacle_box(b.min, b.max);
        ASSERT_TRUE(world().build_from(in));
        ASSERT_TRUE(world().has_mesh());
    }

    // The object is placed before the agent component is added, so the agent never exists at some
    // other position. The reference is good only until the object or the component is destroyed.
    NavMeshAgent& spawn(const std::string& name, vec3 at) {
        GameObject& o = e.create_object(name);
        o.set_position(at);
        return *o.add_component<NavMeshAgent>();
    }

    // Steps until `done` or `max_frames`; the frames taken, or -1.
    template <class F>
    int run_until(F done, int max_frames) {
        // done is called once after each step and not before the first, so callers also use it to
        // collect per-frame values. Counting from 1 keeps 0 out of the results, and ASSERT_GT(...,
        // 0) then means "it happened in time".
        for (int i = 1; i <= max_frames; ++i) {
            e.step(frame);
            if (done()) return i;
        }
        return -1;
    }

    std::vector<std::string> recorded() {
        std::vector<std::string> lines;
        read_recorder(e, "navigation", lines);
        return lines;
    }
};

TEST_F(NavAgentTest, WalksAroundAWallAndArrivesWithinStoppingDistance) {
    for (const float stop : {0.f, 1.5f}) {
        SCOPED_TRACE(stop);
        build({wall});
        NavMeshAgent& a = spawn("Walker", {-5.f, 0.f, 0.f});
        a.stoppingDistance = stop;
        const vec3 goal{5.f, 0.f, 0.f};
        ASSERT_TRUE(a.set_destination(goal));
        // set_destination only files the request; the path itself comes in a later step.
        EXPECT_TRUE(a.path_pending());

        bool crossed = false;
        float top_speed = 0.f;
        const int frames = run_until(
            [&] {
                crossed = crossed || inside_xz(a.game_object().position(), wall);
                top_speed = std::max(top_speed, glm::length(a.velocity()));
                // Both are needed: before the first plan there is no path either, and has_path
                // alone would look like an arrival.
                return !a.has_path() && !a.path_pending();
            },
            600);
        // About 13 m around the wall at 3.5 m/s: under 5 s.
        ASSERT_GT(frames, 0) << "did not arrive";
        // 13 m at 3.5 m/s take about 3.7 s, or 186 frames, so 250 leaves room for speeding up and
        // slowing down.
        EXPECT_LT(frames, 250);
        EXPECT_FALSE(crossed);
        EXPECT_LE(top_speed, a.speed + 0.01f);
        const float left = dist_xz(a.game_object().position(), goal);
        EXPECT_LE(left, stop + 0.1f);
        // With a stopping distance of 1.5 the agent must end between 1.2 and 1.6 m from the goal,
        // so it may not walk right up to it. With 0 only the upper bound matters.
        EXPECT_GE(left, stop - 0.3f);
        EXPECT_NEAR(a.game_object().position().y, 0.f, 0.06f);
        EXPECT_EQ(a.remaining_distance(), 0.f);
        EXPECT_LT(glm::length(a.velocity()), 1e-4f);

        // It stays put once there.
        const vec3 there = a.game_object().position();
        e.run_frames(20, frame);
        EXPECT_LT(glm::distance(a.game_object().position(), there), 1e-4f);
        const auto lines = recorded();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "agent Walker arrived"), lines.end());
        e.destroy_now(a.game_object());
    }
}

TEST_F(NavAgentTest, FacesTheWayItWalksTurningAtItsAngularSpeed) {
    build();
    NavMeshAgent& a = spawn("Walker", {-8.f, 0.f, 0.f}); // facing +z
    // At 90 degrees a second, 25 frames of 0.02 s allow 45 degrees; the check below adds half a
    // degree of tolerance.
    a.angularSpeed = 90.f;
    ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
    e.run_frames(25, frame); // 0.5 s: at most 45 degrees of the 90 needed
    vec3 f = a.game_object().forward();
    // atan2(x, z) is 0 when facing +z and 90 when facing +x, so this is the angle turned since the
    // start.
    const float yaw = glm::degrees(std::atan2(f.x, f.z));
    EXPECT_GT(yaw, 10.f);
    EXPECT_LE(yaw, 45.5f);
    // 2 s in total by now, twice what the 90 degree turn needs.
    e.run_frames(75, frame);
    f = a.game_object().forward();
    EXPECT_NEAR(f.x, 1.f, 0.02f);
    // The agent turns about the vertical only and does not tilt.
    EXPECT_NEAR(f.y, 0.f, 1e-4f);
}

TEST_F(NavAgentTest, ObstacleTopsAreNeverReached) {
    // Both targets below lie over a box, 1 m up here and 6 m up on the tower. The difference in
    // height decides between being moved to the ground beside the box and being refused.
    const NavMeshInput::Box low_box{{-1.f, 0.f, -1.f}, {1.f, 1.f, 1.f}};
    const NavMeshInput::Box tower{{4.f, 0.f, -1.f}, {6.f, 6.f, 1.f}};
    build({low_box, tower});
    NavMeshAgent& a = spawn("Walker", {-6.f, 0.f, 0.f});

    // Out of reach above the tower: refused; the low box: clamped beside it.
    EXPECT_FALSE(a.set_destination({5.f, 6.f, 0.f}));
    EXPECT_FALSE(a.has_path());
    ASSERT_TRUE(a.set_destination({0.f, 1.f, 0.f}));
    EXPECT_NEAR(a.destination().y, 0.f, 0.06f);
    // destination() gives the point after clamping, not the one that was asked for.
    EXPECT_FALSE(inside_xz(a.destination(), low_box));
    bool on_box = false;
    ASSERT_GT(run_until(
                  [&] {
                      // Looked at in each frame, since an agent could cross the box on the way and
                      // still end beside it.
                      on_box = on_box || inside_xz(a.game_object().position(), low_box);
                      return !a.has_path() && !a.path_pending();
                  },
                  600),
              0);
    EXPECT_FALSE(on_box);
    EXPECT_NEAR(a.game_object().position().y, 0.f, 0.06f);
}

TEST_F(NavAgentTest, StoppingHoldsTheAgentAndResumingFinishesThePath) {
    // Both ways the game halts an agent: isStopped, and a speed of 0.
    for (const bool by_speed : {false, true}) {
        SCOPED_TRACE(by_speed);
        build();
        NavMeshAgent& a = spawn("Walker", {-8.f, 0.f, 0.f});
        ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
        e.run_frames(30, frame);
        // The agent has to be moving, or the halt below would prove nothing.
        ASSERT_GT(glm::length(a.velocity()), 1.f);

        if (by_speed) a.speed = 0.f;
        else a.isStopped = true;
        e.step(frame);
        // Read after one step with the halt in force; from here on the position must not change at
        // all.
        const vec3 held = a.game_object().position();
        e.run_frames(50, frame);
        // Compared exactly: a halted agent does not coast, unlike one whose path was reset.
        EXPECT_EQ(a.game_object().position(), held);
        EXPECT_EQ(a.velocity(), vec3(0.f));
        EXPECT_TRUE(a.has_path());
        // The path is kept while halted, and it runs straight along x, so what is left is 8 -
        // held.x.
        EXPECT_NEAR(a.remaining_distance(), 8.f - held.x, 0.1f);

        if (by_speed) a.speed = 3.5f;
        else a.isStopped = false;
        ASSERT_GT(run_until([&] { return !a.has_path() && !a.path_pending(); }, 400), 0);
        EXPECT_LT(dist_xz(a.game_object().position(), {8.f, 0.f, 0.f}), 0.1f);
        e.destroy_now(a.game_object());
    }
}

TEST_F(NavAgentTest, ResetPathSlowsToAHaltAndForgetsTheDestination) {
    build();
    NavMeshAgent& a = spawn("Walker", {-8.f, 0.f, 0.f});
    ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
    e.run_frames(40, frame);
    a.reset_path();
    EXPECT_FALSE(a.has_path());
    EXPECT_EQ(a.remaining_distance(), 0.f);
    // Clearing the path does not clear the speed, so the agent is given time to brake before its
    // resting place is read: 3.5 / 8 is about 0.44 s, or 22 frames.
    e.run_frames(50, frame); // 8 m/s^2 stops 3.5 m/s well within a second
    const vec3 held = a.game_object().position();
    e.run_frames(10, frame);
    EXPECT_LT(glm::distance(a.game_object().position(), held), 1e-4f);
    // At most 0.8 s at 3.5 m/s is 2.8 m, and braking adds less than 1 m, so it rests near x = -4.5
    // at the farthest.
    EXPECT_LT(held.x, 0.f);
}

TEST_F(NavAgentTest, RemovingTheAgentStopsItAndFreesItsPlace) {
    enum class Removal { destroy_component, destroy_object, disable };
    for (const Removal how : {Removal::destroy_component, Removal::destroy_object, Removal::disable}) {
        SCOPED_TRACE(static_cast<int>(how));
        build();
        NavMeshAgent& a = spawn("Walker", {-8.f, 0.f, 0.f});
        // Taken while the agent still exists: once the component is destroyed, a can no longer be
        // used to reach the object.
        GameObject& o = a.game_object();
        // Walks its own lane 4 m away, to show that removing one agent does not disturb the rest.
        NavMeshAgent& other = spawn("Other", {-8.f, 0.f, 4.f});
        ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
        ASSERT_TRUE(other.set_destination({8.f, 0.f, 4.f}));
        e.run_frames(30, frame);
        ASSERT_EQ(world().agent_count(), 2u);

        // get() on this gives null once the object is gone, so the lines below can ask before they
        // touch it; the plain reference o cannot be asked.
        Ref<GameObject> object_ref(o);
        if (how == Removal::destroy_component) e.destroy(a);
        if (how == Removal::destroy_object) e.destroy(o);
        if (how == Removal::disable) a.set_enabled(false);
        // Removal is checked after a step, while the destroy_now calls at the end of the round are
        // checked with no step between.
        e.step(frame);
        EXPECT_EQ(world().agent_count(), 1u);
        // After destroy_component and disable the object is still there and must stand still;
        // after destroy_object there is nothing to look at.
        if (GameObject* still = object_ref.get()) {
            const vec3 held = still->position();
            e.run_frames(20, frame);
            EXPECT_EQ(still->position(), held);
        }
        // The crowd goes on for the others.
        const vec3 before = other.game_object().position();
        e.run_frames(10, frame);
        // 10 frames are 0.2 s, which at 3.5 m/s makes 0.7 m, so 0.5 m means it kept close to full
        // speed.
        EXPECT_GT(other.game_object().position().x, before.x + 0.5f);

        if (how == Removal::disable) {
            // Enabled again: it walks on to the destination it had.
            a.set_enabled(true);
            ASSERT_GT(run_until([&] { return !a.has_path() && !a.path_pending(); }, 400), 0);
            EXPECT_LT(dist_xz(o.position(), {8.f, 0.f, 0.f}), 0.1f);
        }
        // One of the three removals has already taken the object, so it is destroyed here only if
        // it still exists.
        if (GameObject* still = object_ref.get()) e.destroy_now(*still);
        e.destroy_now(other.game_object());
        EXPECT_EQ(world().agent_count(), 0u);
    }
}

TEST_F(NavAgentTest, TimeScaleZeroFreezesAgents) {
    build();
    NavMeshAgent& a = spawn("Walker", {-8.f, 0.f, 0.f});
    ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
    e.run_frames(20, frame);
    e.time().set_time_scale(0.f);
    const vec3 held = a.game_object().position();
    const quat facing = a.game_object().rotation();
    // Steps keep coming with the usual 0.02 s; only the time scale makes them count for nothing.
    e.run_frames(50, frame);
    EXPECT_EQ(a.game_object().position(), held);
    EXPECT_EQ(a.game_object().rotation(), facing);
    e.time().set_time_scale(1.f);
    e.run_frames(5, frame);
    // No new set_destination: the path outlasts the freeze, and the agent walks on by itself.
    EXPECT_GT(a.game_object().position().x, held.x);
}

TEST_F(NavAgentTest, AgentsCrossingKeepApart) {
    build();
    NavMeshAgent& a = spawn("A", {-6.f, 0.f, 0.f});
    // The lanes are 0.1 m apart, so the two meet almost head on, though not in perfect symmetry.
    NavMeshAgent& b = spawn("B", {6.f, 0.f, 0.1f});
    ASSERT_TRUE(a.set_destination({6.f, 0.f, 0.f}));
    ASSERT_TRUE(b.set_destination({-6.f, 0.f, 0.1f}));
    // Larger than any distance on this ground, so the first frame replaces it.
    float closest = 1e9f;
    const int frames = run_until(
        [&] {
            closest = std::min(closest, dist_xz(a.game_object().position(), b.game_object().position()));
            return !a.has_path() && !b.has_path() && !a.path_pending() && !b.path_pending();
        },
        800);
    ASSERT_GT(frames, 0);
    // Measured between centres, where the sum of the radii means just touching. The agents may
    // overlap by a fifth of that at the closest moment.
    EXPECT_GT(closest, 0.8f * (a.radius + b.radius));
    EXPECT_LT(dist_xz(a.game_object().position(), {6.f, 0.f, 0.f}), 0.1f);
    EXPECT_LT(dist_xz(b.game_object().position(), {-6.f, 0.f, 0.1f}), 0.1f);
}

TEST_F(NavAgentTest, TheLessImportantAgentGivesWay) {
    // Head on, from either side, so it is the priority and not the side.
    for (const bool boss_from_left : {true, false}) {
        SCOPED_TRACE(boss_from_left);
        build();
        const vec3 left{-6.f, 0.f, 0.f}, right{6.f, 0.f, 0.f};
        NavMeshAgent& boss = spawn("Boss", boss_from_left ? left : right);
        NavMeshAgent& minion = spawn("Minion", boss_from_left ? right : left);
        // The lower number is the more important one: 0 keeps its line and 99 gives way.
        boss.avoidancePriority = 0;
        minion.avoidancePriority = 99;
        ASSERT_TRUE(boss.set_destination(boss_from_left ? right : left));
        ASSERT_TRUE(minion.set_destination(boss_from_left ? left : right));
        float boss_swerve = 0.f, minion_swerve = 0.f;
        ASSERT_GT(run_until(
                      [&] {
                          // Both walk along z = 0, so the distance from it is how far each was
                          // pushed aside.
                          boss_swerve = std::max(boss_swerve, std::abs(boss.game_object().position().z));
                          minion_swerve = std::max(minion_swerve, std::abs(minion.game_object().position().z));
                          return !boss.has_path() && !minion.has_path() && !boss.path_pending() && !minion.path_pending();
                      },
                      800),
                  0);
        EXPECT_GT(minion_swerve, 0.5f);
        // The boss may give way a little too, so the two are compared: if the minion swerves 0.6
        // m, the boss must stay under 0.4 m.
        EXPECT_GT(minion_swerve, 1.5f * boss_swerve);
        e.destroy_now(boss.game_object());
        e.destroy_now(minion.game_object());
    }
}

TEST_F(NavAgentTest, AChaserReAimingEveryFrameCatchesAMovingTarget) {
    build({wall});
    NavMeshAgent& a = spawn("Bunny", {-5.f, 0.f, 0.f});
    a.speed = 4.f;
    // The target walks up and down behind the wall at 1.5 m/s.
    GameObject& target = e.create_object("Target");
    float t = 0.f;
    const int frames = run_until(
        [&] {
            t += frame;
            // z stays within 3 m of the middle while the wall reaches 5 m, so the chaser has to go
            // round. The top speed is 3 x 0.5 = 1.5 m/s, against the chaser's 4.
            target.set_position({3.f, 0.f, 3.f * std::sin(t * 0.5f)});
            // Asked again after each step, moved target or not. The agent must keep walking
            // through these requests; one that started over each time would not get there.
            a.set_destination(target.position());
            return dist_xz(a.game_object().position(), target.position()) < 1.f;
        },
        1000);
    ASSERT_GT(frames, 0) << "never caught up; at " << a.game_object().position().x << ","
                         << a.game_object().position().z;
    EXPECT_LT(frames, 400);
}

TEST_F(NavAgentTest, OffTheMeshTheAgentIdlesUntilWarpedOrMovedOntoIt) {
    build();
    // 30 m above the ground, too far for the agent to be placed on the mesh.
    NavMeshAgent& a = spawn("Lost", {0.f, 30.f, 0.f});
    e.run_frames(10, frame);
    EXPECT_FALSE(a.is_on_nav_mesh());
    EXPECT_FALSE(a.set_destination({5.f, 0.f, 0.f}));
    // Left exactly where it was: an agent without a place on the mesh is not dropped to the
    // ground.
    EXPECT_EQ(a.game_object().position(), vec3(0.f, 30.f, 0.f));
    const auto warnings = std::count_if(e.log().lines().begin(), e.log().lines().end(), [](const std::string& l) {
        return l.find("'Lost'") != std::string::npos && l.find("no navigation mesh near") != std::string::npos;
    });
    // Ten frames and a refused destination must still give a single line.
    EXPECT_EQ(warnings, 1);

    EXPECT_FALSE(a.warp({0.f, 50.f, 0.f}));
    // Half a metre above the ground is near enough: warp puts the agent on the surface, as the y
    // check below shows.
    ASSERT_TRUE(a.warp({-7.f, 0.5f, 0.f}));
    EXPECT_TRUE(a.is_on_nav_mesh());
    EXPECT_NEAR(a.game_object().position().x, -7.f, 1e-3f);
    EXPECT_NEAR(a.game_object().position().y, 0.f, 0.06f);
    ASSERT_TRUE(a.set_destination({5.f, 0.f, 0.f}));
    e.run_frames(20, frame);

    // Moved by hand mid-walk: it carries on from there to the same goal.
    a.game_object().set_position({-2.f, 0.f, 6.f});
    e.step(frame);
    // One step at 3.5 m/s covers 0.07 m, so 0.2 m means the agent took the new position as its own
    // and was not pulled back to the old one.
    EXPECT_LT(dist_xz(a.game_object().position(), {-2.f, 0.f, 6.f}), 0.2f);
    ASSERT_GT(run_until([&] { return !a.has_path() && !a.path_pending(); }, 400), 0);
    EXPECT_LT(dist_xz(a.game_object().position(), {5.f, 0.f, 0.f}), 0.1f);
}

TEST_F(NavAgentTest, RebuildingKeepsAgentsAndTheirDestinations) {
    build();
    NavMeshAgent& a = spawn("Walker", {-8.f, 0.f, 0.f});
    ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
    e.run_frames(20, frame);
    // The same box as wall, now across the straight path. After 0.4 s the agent has walked 1.4 m
    // at most, so the wall still lies ahead of it.
    build({{{-0.25f, 0.f, -5.f}, {0.25f, 2.f, 5.f}}});
    EXPECT_TRUE(a.is_on_nav_mesh());
    // The destination is not set again; the agent needs a new way round the wall to the one it
    // already had.
    ASSERT_GT(run_until([&] { return !a.has_path() && !a.path_pending(); }, 600), 0);
    EXPECT_LT(dist_xz(a.game_object().position(), {8.f, 0.f, 0.f}), 0.1f);
}

TEST_F(NavAgentTest, WithoutAMeshAgentsIdleAndSayWhyOnce) {
    // Nothing in the scene is walkable.
    NavMeshAgent& a = spawn("Bunny", {1.f, 0.f, 2.f});
    // build() is not called in this test, so the world stays without a mesh.
    e.run_frames(10, frame);
    EXPECT_FALSE(world().has_mesh());
    EXPECT_FALSE(a.set_destination({5.f, 0.f, 0.f}));
    EXPECT_FALSE(a.has_path());
    EXPECT_FALSE(a.path_pending());
    EXPECT_EQ(a.velocity(), vec3(0.f));
    EXPECT_EQ(a.remaining_distance(), 0.f);
    EXPECT_FALSE(a.warp({0.f, 0.f, 0.f}));
    // There is no path to reset here; the call must neither move the agent nor add another line to
    // the log.
    a.reset_path();
    e.run_frames(10, frame);
    EXPECT_EQ(a.game_object().position(), vec3(1.f, 0.f, 2.f));
    vec3 hit;
    EXPECT_FALSE(world().sample_position({0.f, 0.f, 0.f}, 5.f, hit));
    EXPECT_EQ(world().calculate_path({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}).status, PathStatus::invalid);
    const auto said = std::count_if(e.log().lines().begin(), e.log().lines().end(), [](const std::string& l) {
        return l.find("no navigation mesh") != std::string::npos;
    });
    // Twenty frames, a refused destination and a refused warp, and still the reason is logged
    // once.
    EXPECT_EQ(said, 1);
}

TEST_F(NavAgentTest, AFullCrowdSaysSoOnceAndTheWaitingAgentJoinsWhenOneLeaves) {
    // Set before the build and before the agents exist, so that the third one finds no place.
    world().settings().max_agents = 2;
    build();
    NavMeshAgent& a = spawn("A", {-8.f, 0.f, -4.f});
    // Not kept in a variable, as B is only there to take the second place.
    spawn("B", {-8.f, 0.f, 0.f});
    NavMeshAgent& c = spawn("C", {-8.f, 0.f, 4.f});
    e.run_frames(10, frame);
    EXPECT_TRUE(a.is_on_nav_mesh());
    EXPECT_FALSE(c.is_on_nav_mesh());
    const auto said = std::count_if(e.log().lines().begin(), e.log().lines().end(), [](const std::string& l) {
        return l.find("the crowd is full (2 agents)") != std::string::npos;
    });
    EXPECT_EQ(said, 1);
    e.destroy(a.game_object());
    e.run_frames(2, frame);
    // C gets the free place within two steps and without being asked again, so a waiting agent
    // keeps trying.
    EXPECT_TRUE(c.is_on_nav_mesh());
    ASSERT_TRUE(c.set_destination({8.f, 0.f, 4.f}));
    ASSERT_GT(run_until([&] { return !c.has_path() && !c.path_pending(); }, 600), 0);
    EXPECT_LT(dist_xz(c.game_object().position(), {8.f, 0.f, 4.f}), 0.1f);
}

TEST_F(NavAgentTest, ATargetNudgedFromAfarKeepsThePathButTheAgentEndsWhereLastAsked) {
    build();
    NavMeshAgent& a = spawn("Chaser", {-8.f, 0.f, 0.f});
    ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.f}));
    e.run_frames(5, frame);
    ASSERT_TRUE(a.has_path());
    // 16 m away, 0.3 m is not worth a new plan: the planned end stays.
    ASSERT_TRUE(a.set_destination({8.f, 0.f, 0.3f}));
    // The call returned true, yet destination() still gives the earlier point, so it cannot be
    // read as the last request while the agent is far away.
    EXPECT_LT(dist_xz(a.destination(), {8.f, 0.f, 0.f}), 0.01f);
    EXPECT_TRUE(a.has_path());
    // Close in, the held-back target is taken up, and that is where it stops.
    ASSERT_GT(run_until([&] { return !a.has_path() && !a.path_pending(); }, 600), 0);
    // Without taking up the later target the agent would stop 0.3 m away from it and fail this
    // check.
    EXPECT_LT(dist_xz(a.game_object().position(), {8.f, 0.f, 0.3f}), 0.1f);
}

TEST_F(NavAgentTest, NewPlansAreSharedOutOverFramesWithinTheBudget) {
    build();
    world().settings().path_plans_per_frame = 5;
    std::vector<NavMeshAgent*> agents;
    // Lanes 1.5 m apart from z = -8.25 to 8.25, all on the ground and apart from each other, so
    // the agents hardly get in each other's way.
    for (int i = 0; i < 12; ++i) agents.push_back(&spawn("A" + std::to_string(i), {-8.f, 0.f, -8.25f + 1.5f * i}));
    for (auto* a : agents) ASSERT_TRUE(a->set_destination(a->game_object().position() + vec3(14.f, 0.f, 0.f)));
    // Counts agents that have a path. It rises as plans are handed out and falls as agents arrive,
    // which lets the wait below use it again.
    const auto planned = [&] {
        return std::count_if(agents.begin(), agents.end(), [](NavMeshAgent* a) { return a->has_path(); });
    };
    e.step(frame);
    EXPECT_EQ(planned(), 5);
    // The seven over the budget are still pending, so their requests wait and are not dropped.
    for (auto* a : agents) EXPECT_TRUE(a->has_path() || a->path_pending());
    e.step(frame);
    EXPECT_EQ(planned(), 10);
    // The third step has only two left to plan: 5, 10, then 12.
    e.step(frame);
    EXPECT_EQ(planned(), 12);
    // A count of 0 means "arrived" only because all 12 had their path by now; before the first
    // step it was 0 as well.
    ASSERT_GT(run_until([&] { return planned() == 0; }, 800), 0);
    for (auto* a : agents)
        EXPECT_LT(dist_xz(a->game_object().position(), a->destination()), 0.3f) << a->game_object().name();
}

TEST_F(NavAgentTest, FarFromTheCameraAgentsStillArriveAndKeepApart) {
    // The camera 100 m off: both agents get a light step three frames in four.
    GameObject& camera = e.create_object("Camera");
    camera.set_position({100.f, 0.f, 0.f});
    // Distance from the camera decides who is far. The agents stay around x = 6 or less, so it is
    // some 94 m or more for the whole walk.
    camera.add_component<Camera>();
    build({wall});
    NavMeshAgent& a = spawn("A", {-6.f, 0.f, 6.f});
    NavMeshAgent& b = spawn("B", {6.f, 0.f, 6.1f});
    NavMeshAgent& c = spawn("C", {-6.f, 0.f, 0.f});
    ASSERT_TRUE(a.set_destination({6.f, 0.f, 6.f}));
    ASSERT_TRUE(b.set_destination({-6.f, 0.f, 6.1f}));
    ASSERT_TRUE(c.set_destination({6.f, 0.f, 0.f})); // round the wall
    float closest = 1e9f;
    bool crossed = false;
    const int frames = run_until(
        [&] {
            closest = std::min(closest, dist_xz(a.game_object().position(), b.game_object().position()));
            crossed = crossed || inside_xz(c.game_object().position(), wall);
            return !a.has_path() && !b.has_path() && !c.has_path() && !a.path_pending() && !b.path_pending() &&
                   !c.path_pending();
        },
        1000);
    ASSERT_GT(frames, 0);
    // A little looser than the 0.8 in AgentsCrossingKeepApart, where no camera is placed and
    // agents are not treated as far.
    EXPECT_GT(closest, 0.7f * (a.radius + b.radius));
    // C walks towards the wall and round it, so light steps must keep an agent on the mesh just as
    // full ones do.
    EXPECT_FALSE(crossed);
    EXPECT_LT(dist_xz(a.game_object().position(), {6.f, 0.f, 6.f}), 0.1f);
    EXPECT_LT(dist_xz(b.game_object().position(), {-6.f, 0.f, 6.1f}), 0.1f);
    EXPECT_LT(dist_xz(c.game_object().position(), {6.f, 0.f, 0.f}), 0.1f);
}

TEST_F(NavAgentTest, FiveHundredTwelveChasersAllJoinTheCrowdAndMove) {
    NavMeshInput in;
    in.add_ground_rect(-30.f, -30.f, 30.f, 30.f);
    ASSERT_TRUE(world().build_from(in));
    GameObject& target = e.create_object("Target");
    std::vector<NavMeshAgent*> chasers;
    for (int i = 0; i < 512; ++i) {
        // 32 columns and 16 rows: x runs from -25 to 24.6 and z from -25 to 20, inside the 60 x 60
        // m of ground.
        const vec3 at{-25.f + 1.6f * static_cast<float>(i % 32), 0.f, -25.f + 3.f * static_cast<float>(i / 32)};
        chasers.push_back(&spawn("Chaser" + std::to_string(i), at));
        chasers.back()->avoidancePriority = i % 100;
        chasers.back()->stoppingDistance = 1.f;
    }
    std::vector<vec3> last;
    std::vector<float> walked(chasers.size(), 0.f);
    for (auto* c : chasers) last.push_back(c->game_object().position());
    float t = 0.f;
    for (int f = 0; f < 200; ++f) {
        t += frame;
        // A circle of 8 m at 0.3 radians a second moves the target at 2.4 m/s, so the crowd never
        // has a fixed point to settle round.
        target.set_position({8.f * std::cos(0.3f * t), 0.f, 8.f * std::sin(0.3f * t)});
        for (auto* c : chasers) c->set_destination(target.position());
        e.step(frame);
        for (std::size_t i = 0; i < chasers.size(); ++i) {
            // The steps are added up, because an agent following a circling target can walk far
            // and still end close to where it began.
            walked[i] += dist_xz(chasers[i]->game_object().position(), last[i]);
            last[i] = chasers[i]->game_object().position();
        }
    }
    int moved = 0, on_mesh = 0;
    for (std::size_t i = 0; i < chasers.size(); ++i) {
        on_mesh += chasers[i]->is_on_nav_mesh() ? 1 : 0;
        // 200 frames are 4 s, so 2 m asks for only a fraction of full speed; this finds agents
        // that stand still, not slow ones.
        moved += walked[i] > 2.f ? 1 : 0;
    }
    EXPECT_EQ(on_mesh, 512);
    EXPECT_EQ(moved, 512);
    EXPECT_EQ(world().agent_count(), 512u);
    const auto full = std::count_if(e.log().lines().begin(), e.log().lines().end(),
                                    [](const std::string& l) { return l.find("the crowd is full") != std::string::npos; });
    // max_agents is not set in this test, so the default itself has to hold 512.
    EXPECT_EQ(full, 0);
}

} // namespace
} // namespace engine
