// The mesh builder and its queries, on triangle soups (no scene).
#include <gtest/gtest.h>

#include "platform/navigation/nav_mesh.h"

namespace engine {
namespace {

// 20 x 20 m of ground around the origin, with obstacle boxes on it.
NavMeshInput ground_with(std::initializer_list<NavMeshInput::Box> boxes) {
    NavMeshInput in;
    in.add_ground_rect(-10.f, -10.f, 10.f, 10.f);
    for (const auto& b : boxes) in.add_obstacle_box(b.min, b.max);
    return in;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result may
// therefore be null, and callers check it before use.
std::unique_ptr<NavMesh> build_ok(const NavMeshInput& in, const NavMeshSettings& s = {}) {
    std::string error;
    auto mesh = NavMesh::build(in, s, error);
    EXPECT_TRUE(mesh) << error;
    EXPECT_EQ(error, "");
    return mesh;
}

bool inside_xz(vec3 p, const NavMeshInput::Box& b, float margin = 0.f) {
    // A positive margin widens the box on all four sides: with 0.45 the wall's x range grows from
    // -0.25..0.25 to -0.7..0.7.
    return p.x > b.min.x - margin && p.x < b.max.x + margin && p.z > b.min.z - margin && p.z < b.max.z + margin;
}

// Does segment a-b cross the box footprint? Sampled finely enough for tests.
bool segment_crosses(vec3 a, vec3 b, const NavMeshInput::Box& box) {
    // 201 samples with both ends included. On a 10 m segment they are 5 cm apart, well below the
    // wall's 0.5 m thickness.
    for (int i = 0; i <= 200; ++i)
        if (inside_xz(glm::mix(a, b, static_cast<float>(i) / 200.f), box)) return true;
    return false;
}

TEST(NavMesh, PathGoesAroundAWallAndKeepsTheAgentRadiusFromIt) {
    const NavMeshInput::Box wall{{-0.25f, 0.f, -5.f}, {0.25f, 2.f, 5.f}};
    auto mesh = build_ok(ground_with({wall}));
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->polygon_count(), 0);

    const NavPath path = mesh->find_path({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
    ASSERT_EQ(path.status, PathStatus::complete);
    ASSERT_GE(path.corners.size(), 3u); // it has to turn at the wall's end
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        EXPECT_FALSE(segment_crosses(path.corners[i - 1], path.corners[i], wall)) << "segment " << i;
    for (vec3 c : path.corners) EXPECT_FALSE(inside_xz(c, wall, 0.45f)) << c.x << "," << c.z;
    // Going round the end of the wall means (-5, 0) to (0, 5) to (5, 0), two legs of about 7.07 m.
    // The path must be longer than 14.14 - 0.5 = 13.64 m, while a straight one would be 10 m.
    EXPECT_GT(path.length(), 2.f * std::sqrt(25.f + 25.f) - 0.5f);
}

TEST(NavMesh, ObstacleTopsAreNotGroundButSteps) {
    struct Case {
        float height;
        bool top_walkable;
    };
    // Above the climb height a top is cut away; a low one is a step.
    for (const Case c : {Case{0.3f, true}, Case{1.f, false}, Case{3.f, false}}) {
        SCOPED_TRACE(c.height);
        const NavMeshInput::Box box{{-2.f, 0.f, -2.f}, {2.f, c.height, 2.f}};
        auto mesh = build_ok(ground_with({box}));
        ASSERT_TRUE(mesh);
        vec3 hit;
        // The search stays within 1 m of the centre sideways, inside the box's 2 m half width, so
        // a hit can only be the top and not the ground around it.
        const bool found = mesh->nearest_point({0.f, c.height, 0.f}, {1.f, 0.5f, 1.f}, hit);
        EXPECT_EQ(found, c.top_walkable);
        if (found) {
            // The tolerance is below the step's 0.3 m, so a hit at ground level would fail.
            EXPECT_NEAR(hit.y, c.height, 0.25f);
        }

        // A wider search lands on the ground beside the box, never on top.
        if (mesh->nearest_point({0.f, c.height, 0.f}, {4.f, 4.f, 4.f}, hit) && !c.top_walkable) {
            EXPECT_NEAR(hit.y, 0.f, 0.06f);
            EXPECT_FALSE(inside_xz(hit, box));
        }
    }
}

TEST(NavMesh, UnreachableDestinationGivesAPartialPathToTheNearestPoint) {
    NavMeshInput in;
    in.add_ground_rect(-10.f, -5.f, -1.f, 5.f);
    in.add_ground_rect(1.f, -5.f, 10.f, 5.f); // an island beyond a 2 m gap
    auto mesh = build_ok(in);
    ASSERT_TRUE(mesh);
    const NavPath path = mesh->find_path({-5.f, 0.f, 0.f}, {5.f, 0.f, 0.f});
    ASSERT_EQ(path.status, PathStatus::partial);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(path.corners.back().x, -1.f);
    // The path ends on the near side, at most 1 m from the gap's edge at x = -1, so it went as far
    // as it could rather than stopping early.
    EXPECT_GT(path.corners.back().x, -2.f);

    // A goal 50 m up has no mesh near it, which is a different answer from a goal that lies on the
    // mesh but cannot be reached.
    EXPECT_EQ(mesh->find_path({-5.f, 0.f, 0.f}, {-5.f, 50.f, 0.f}).status, PathStatus::invalid);
}

TEST(NavMesh, SteepGroundIsNotWalkable) {
    NavMeshInput in;
    // A 60 degree ramp, marked walkable, next to flat ground.
    in.add_ground_rect(-10.f, -10.f, 0.f, 10.f);
    const float h = 10.f * std::tan(glm::radians(60.f));
    // Passed in as walkable, so the slope alone has to rule it out.
    in.add_triangles({{0.f, 0.f, -10.f}, {0.f, 0.f, 10.f}, {10.f, h, 10.f}, {10.f, h, -10.f}}, {0, 1, 2, 0, 2, 3}, true);
    auto mesh = build_ok(in);
    ASSERT_TRUE(mesh);
    vec3 hit;
    EXPECT_TRUE(mesh->nearest_point({-5.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}, hit));
    // (5, h / 2) lies right on the ramp's surface, about 8.7 m up, so finding nothing there means
    // the ramp has no mesh.
    EXPECT_FALSE(mesh->nearest_point({5.f, h / 2.f, 0.f}, {0.5f, 0.5f, 0.5f}, hit));
}

TEST(NavMesh, BigLevelsAreBuiltInTilesThatJoinUp) {
    NavMeshSettings s;
    // 40 m / 6.4 m is 6.25, rounded up to 7 tiles a side.
    s.tile_size = 32; // 6.4 m tiles: a 40 m level has 49 of them
    NavMeshInput in;
    in.add_ground_rect(-20.f, -20.f, 20.f, 20.f);
    in.add_obstacle_box({-1.f, 0.f, -15.f}, {1.f, 3.f, 15.f});
    auto mesh = build_ok(in, s);
    ASSERT_TRUE(mesh);
    // The route crosses many tiles and has to pass the 30 m wall at one of its ends, so it is
    // complete only if neighbouring tiles are linked.
    const NavPath path = mesh->find_path({-18.f, 0.f, -18.f}, {18.f, 0.f, 18.f});
    EXPECT_EQ(path.status, PathStatus::complete);
    EXPECT_NEAR(path.corners.back().x, 18.f, 0.05f);
    EXPECT_NEAR(path.corners.back().z, 18.f, 0.05f);
}

TEST(NavMesh, NothingToBuildOrBadSettingsGiveNoMesh) {
    std::string error;
    EXPECT_FALSE(NavMesh::build(NavMeshInput{}, {}, error));
    EXPECT_EQ(error, ""); // an empty level is not an error

    NavMeshInput only_obstacles;
    only_obstacles.add_obstacle_box({0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    // Obstacles alone offer nothing to walk on, which counts as an empty level: no mesh and no
    // error. Ground that is there but too narrow, as below, does give an error.
    EXPECT_FALSE(NavMesh::build(only_obstacles, {}, error));
    EXPECT_EQ(error, "");

    NavMeshInput small;
    small.add_ground_rect(0.f, 0.f, 0.6f, 0.6f); // narrower than the agent
    EXPECT_FALSE(NavMesh::build(small, {}, error));
    EXPECT_NE(error.find("no walkable area"), std::string::npos) << error;

}

TEST(NavMesh, SettingsThatWouldBreakTheBuilderAreClampedAndNamed) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*set)(NavMeshSettings&);
        const char* note; // empty: nothing to say
    };
    const Case cases[] = {
        {"no cells", [](NavMeshSettings& s) { s.cell_size = 0.f; }, "cell_size = 0"},
        {"not a number", [](NavMeshSettings& s) { s.cell_height = std::numeric_limits<float>::quiet_NaN(); }, "cell_height = nan"},
        {"fine detail", [](NavMeshSettings& s) { s.detail_sample_distance = 0.5f; }, "detail_sample_distance = 0.5"},
        {"no detail", [](NavMeshSettings& s) { s.detail_sample_distance = 0.f; }, "detail_sample_distance = 0 "},
        {"tiny tiles", [](NavMeshSettings& s) { s.tile_size = 4; }, "tile_size = 4"},
        {"huge regions", [](NavMeshSettings& s) { s.merge_region_size = 1e6f; }, "merge_region_size = 1000000"},
        {"huge agent", [](NavMeshSettings& s) { s.agent_radius = 1e4f; }, "agent_radius = 10000"},
        {"crowd of millions", [](NavMeshSettings& s) { s.max_agents = 1 << 30; }, "max_agents = 1073741824"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshSettings s;
        c.set(s);
        // Clamped on a copy, so that `s` keeps the raw values for the build at the end of the
        // loop.
        NavMeshSettings clamped = s;
        std::vector<std::string> notes;
        clamp_settings(clamped, notes);
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1u);
            // rfind with position 0 matches only at the very start, so the note has to begin with
            // the setting's name and the rejected value.
            EXPECT_EQ(notes[0].rfind(c.note, 0), 0u) << notes[0];
        } else {
            EXPECT_TRUE(notes.empty());
        }
        // The builder takes the raw settings too, and copes.
        NavMeshInput in;
        in.add_ground_rect(-10.f, -10.f, 10.f, 10.f);
        std::string error;
        EXPECT_TRUE(NavMesh::build(in, s, error)) << error;
    }
}

TEST(NavMesh, LevelsBeyondTheLimitsAreRefusedWithOneLine) {
    struct Case {
        const char* name;
        float min_x, max_x, y;
        const char* error;
    };
    // The first two cases are small but too far out. The last is near the origin but too large:
    // with 0.2 m cells, 1000 m is 5000 cells a side, or 25 million in all.
    const Case cases[] = {
        {"far away", 5e6f, 5e6f + 2.f, 0.f, "beyond the limit of 100000 m"},
        {"far down", -1.f, 1.f, -3e7f, "beyond the limit of 100000 m"},
        {"a square kilometre", -500.f, 500.f, 0.f, "beyond the limit of 4194304 cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshInput in;
        // The x range serves for z as well, which makes each rectangle a square.
        in.add_ground_rect(c.min_x, c.min_x, c.max_x, c.max_x, c.y);
        std::string error;
        EXPECT_FALSE(NavMesh::build(in, {}, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(NavMesh, BrokenTrianglesAreDropped) {
    NavMeshInput in;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first triangle uses the vertex that is not a number; the second has index 7 where only
    // three vertices exist. Each must be dropped for its own reason.
    in.add_triangles({{0.f, 0.f, 0.f}, {nan, 0.f, 1.f}, {1.f, 0.f, 1.f}}, {0, 1, 2, 0, 2, 7}, true);
    EXPECT_EQ(in.triangle_count(), 0u);
    // The same input goes on to take good ground, two triangles, and must still build: the dropped
    // ones leave nothing behind that spoils it.
    in.add_ground_rect(-5.f, -5.f, 5.f, 5.f);
    EXPECT_EQ(in.triangle_count(), 2u);
    EXPECT_TRUE(build_ok(in));
}

} // namespace
} // namespace engine
