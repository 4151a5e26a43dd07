// Boxes and view volumes for culling, and the renderer's cached world box.
#include "platform/render/bounds.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// Compares each axis on its own to within 1e-4, because rotated boxes such as the sqrt(2) one
// below come out of float arithmetic and would not match exactly.
void expect_near(vec3 a, vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Bounds, BoxFollowsMoveTurnAndScale) {
    const Aabb unit{vec3(0.f), vec3(0.5f)};
    // Each glm call multiplies on the right, so a corner is scaled first, then turned, then moved.
    // That order is why the centre lands exactly on the translation.
    glm::mat4 m = glm::translate(glm::mat4(1.f), vec3(3.f, 0.f, -2.f));
    m = glm::rotate(m, glm::radians(45.f), vec3(0.f, 1.f, 0.f));
    m = glm::scale(m, vec3(2.f, 1.f, 2.f));
    const Aabb b = transform_box(unit, m);
    expect_near(b.centre, {3.f, 0.f, -2.f});
    // A 2 x 2 square turned 45 degrees reaches sqrt(2) each way.
    expect_near(b.extent, {1.41421f, 0.5f, 1.41421f});
    // An empty box has to stay empty under a matrix, or a renderer with nothing to draw would gain
    // a place in the world.
    EXPECT_TRUE(transform_box(Aabb{}, m).empty());
}

TEST(Bounds, FrustumKeepsWhatTheViewCanHold) {
    // Looking along +z from the origin, 60 degrees, 1 to 50 m.
    const glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.f), 16.f / 9.f, 1.f, 50.f);
    const Frustum f(vp);
    struct Case {
        const char* what;
        vec3 centre;
        bool kept;
    } cases[] = {
        {"ahead", {0, 0, 10}, true},
        {"behind", {0, 0, -10}, false},
        {"past the far plane", {0, 0, 60}, false},
        {"straddling the far plane", {0, 0, 50.4f}, true},
        {"far to the side", {40, 0, 10}, false},
        {"just past the top edge", {0, 10.f * 0.57735f + 0.4f, 10}, true},
        {"above", {0, 30, 10}, false},
    };
    // Two cases have their centre outside but still reach in: 50.4 - 0.5 = 49.9 is short of the
    // far plane, and at z = 10 the top edge is at 5.77, with the box centred 0.4 above it and 0.5
    // in half height.
    for (const Case& c : cases) EXPECT_EQ(f.intersects({c.centre, vec3(0.5f)}), c.kept) << c.what;
    EXPECT_FALSE(f.intersects(Aabb{}));
}

TEST(Bounds, RendererBoxIsRedoneWhenItOrAParentMoves) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Must stop the test on failure, since the lookups below are dereferenced straight away.
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "B", "objects": [
        {"name": "Rig", "position": [10, 0, 0], "children": [
          {"name": "Box", "position": [0, 1, 0], "scale": [2, 2, 2],
           "components": [{"type": "MeshRenderer", "mesh": "cube"}]}]},
        {"name": "Bare", "components": [{"type": "MeshRenderer"}]}]})",
                                         "bounds scene"));
    GameObject* rig = e.find("Rig");
    auto* box = e.find_path("Rig/Box")->get_component<MeshRenderer>();
    expect_near(box->world_bounds().centre, {10, 1, 0});
    // The cube's half edge of 0.5 times the scale of 2.
    expect_near(box->world_bounds().extent, {1, 1, 1});
    // Only the parent is touched from here on, so the child's box must notice a change above it.
    rig->set_position({0, 0, 5});
    expect_near(box->world_bounds().centre, {0, 1, 5});
    // Scales multiply down the tree: 0.5 * 2 * 0.5 gives a half extent of 0.5.
    rig->set_local_scale({0.5f, 0.5f, 0.5f});
    expect_near(box->world_bounds().extent, {0.5f, 0.5f, 0.5f});
    // No mesh, nothing to see.
    EXPECT_TRUE(e.find("Bare")->get_component<MeshRenderer>()->world_bounds().empty());
}

} // namespace
} // namespace engine
