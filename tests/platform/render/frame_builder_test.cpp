// The frame builder, headless: what a pass keeps, how it groups and orders
// it, which stand-in it picks, what it skips as too small, and when its
// signature says the pass would look different.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/frame_builder.h"

namespace engine {
namespace {

// A camera at the origin looking along +z, 60 degrees, 1000 m deep.
PassView camera_view() {
    PassView v;
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.f), 1.f, 0.1f, 1000.f);
    v.view_proj = proj; // the view is the identity
    v.eye = vec3(0.f);
    // Has to agree with the 60 degree projection above: culling goes by the matrix, while the
    // on-screen size cases rest on this value. Change both together.
    v.tan_half_fov = std::tan(glm::radians(30.f));
    return v;
}

// A unit box at `at` drawn with `mesh` and `texture`.
DrawItem box_at(vec3 at, std::uint32_t mesh = 1, std::uint32_t texture = 10, float half = 0.5f) {
    // The model matrix only moves; `half` changes the culling box alone. Mesh and box are separate
    // inputs, so a test can vary the size without another mesh.
    DrawItem it;
    it.mesh = mesh;
    it.texture = texture;
    it.instance.model = glm::translate(glm::mat4(1.f), at);
    it.box = {at, vec3(half)};
    return it;
}

// The z of each instance, in the order the pass draws them.
std::vector<float> depths(const DrawList& list) {
    // Column 3 of the model matrix is its translation. With the camera at the origin looking along
    // +z, that z is also the distance in front of it, which lets the tests read draw order from
    // it.
    std::vector<float> out;
    for (const DrawInstance& i : list.instances) out.push_back(i.model[3].z);
    return out;
}

// Groups are ordered by their nearest item and items by depth within a group, so the overall order
// need not be sorted by depth. In the texture case, 11 at z = 8 goes first, then both items of
// texture 10 at 20 and 30.
TEST(FrameBuilder, KeepsWhatTheViewHoldsAndGroupsItNearestFirst) {
    struct Case {
        const char* what;
        std::vector<DrawItem> items;
        std::size_t kept, groups;
        std::vector<float> order; // z of the instances as drawn
    };
    const Case cases[] = {
        {"behind the camera and off to the side are dropped",
         {box_at({0, 0, 10}), box_at({0, 0, -10}), box_at({500, 0, 10})}, 1, 1, {10}},
        {"one mesh and texture: one draw, nearest first",
         {box_at({0, 0, 30}), box_at({0, 0, 5}), box_at({0, 0, 12})}, 3, 1, {5, 12, 30}},
        {"another texture is another draw; the nearer group goes first",
         {box_at({0, 0, 30}, 1, 10), box_at({0, 0, 8}, 1, 11), box_at({0, 0, 20}, 1, 10)}, 3, 2, {8, 20, 30}},
        {"another mesh is another draw",
         {box_at({0, 0, 9}, 2), box_at({0, 0, 4}, 1), box_at({0, 0, 6}, 2)}, 3, 2, {4, 6, 9}},
        {"an item with no mesh is never drawn", {box_at({0, 0, 5}, 0)}, 0, 0, {}},
    };
    // One builder and one list serve all the cases, so this also checks that a build leaves
    // nothing over from the one before.
    FrameBuilder b;
    DrawList list;
    for (const Case& c : cases) {
        b.items() = c.items;
        b.build(camera_view(), list);
        EXPECT_EQ(list.kept, c.kept) << c.what;
        EXPECT_EQ(list.groups.size(), c.groups) << c.what;
        EXPECT_EQ(depths(list), c.order) << c.what;
        // The groups must cover the instance array end to end: each starts where the last one
        // stopped, with no gap or overlap, and the counts add up to the whole.
        std::size_t counted = 0;
        for (const DrawGroup& g : list.groups) {
            EXPECT_EQ(g.first, counted) << c.what;
            counted += g.count;
        }
        EXPECT_EQ(counted, list.instances.size()) << c.what;
    }
}

// Both boxes share mesh and texture and differ only in `cull`, so that flag has to be part of what
// makes a group. The mirrored one is nearer, 6 against 7, and so comes first.
TEST(FrameBuilder, CullingSideSplitsAGroup) {
    FrameBuilder b;
    DrawItem mirrored = box_at({0, 0, 6});
    mirrored.cull = false;
    DrawItem solid = box_at({0, 0, 7});
    solid.cull = true;
    b.items() = {mirrored, solid};
    DrawList list;
    b.build(camera_view(), list);
    ASSERT_EQ(list.groups.size(), 2u);
    EXPECT_FALSE(list.groups[0].cull);
    EXPECT_TRUE(list.groups[1].cull);
}

TEST(FrameBuilder, OrderOffKeepsTheListedOrderInsideAGroup) {
    FrameBuilder b;
    b.items() = {box_at({0, 0, 30}), box_at({0, 0, 5}), box_at({0, 0, 12})};
    PassView v = camera_view();
    v.front_to_back = false;
    DrawList list;
    b.build(v, list);
    // Sorted, this would be 5, 12, 30.
    EXPECT_EQ(depths(list), (std::vector<float>{30, 5, 12}));
}

TEST(FrameBuilder, FarAwayTheLighterStandInIsDrawnAsTheBiasSays) {
    struct Case {
        float z, bias;
        std::uint32_t drawn;
    };
    // Stand-in beyond 20 m (times the bias).
    const Case cases[] = {{10, 1.f, 1}, {25, 1.f, 7}, {25, 2.f, 1}, {45, 2.f, 7}, {15, 0.5f, 7}};
    FrameBuilder b;
    DrawList list;
    for (const Case& c : cases) {
        DrawItem it = box_at({0, 0, c.z});
        it.coarse = 7;
        it.coarse_beyond = 20.f;
        b.items() = {it};
        PassView v = camera_view();
        v.lod_bias = c.bias;
        b.build(v, list);
        ASSERT_EQ(list.groups.size(), 1u);
        EXPECT_EQ(list.groups[0].mesh, c.drawn) << "z " << c.z << " bias " << c.bias;
    }
}

TEST(FrameBuilder, ObjectsTooSmallOnScreenAreSkipped) {
    struct Case {
        float z, half, min_size;
        bool drawn;
    };
    // At 100 m the view spans 115 m top to bottom: a 1 m box is under 1% of it.
    const Case cases[] = {
        {100, 0.5f, 0.f, true},     // no limit
        {100, 0.5f, 0.002f, true},  // 0.87% > 0.2%
        {100, 0.5f, 0.01f, false},  // 0.87% < 1%
        {10, 0.5f, 0.01f, true},    // near: 8.7%
        {100, 5.f, 0.01f, true},    // big: 8.7%
    };
    FrameBuilder b;
    DrawList list;
    for (const Case& c : cases) {
        b.items() = {box_at({0, 0, c.z}, 1, 10, c.half)};
        PassView v = camera_view();
        v.min_screen_size = c.min_size;
        b.build(v, list);
        EXPECT_EQ(list.kept, c.drawn ? 1u : 0u) << "z " << c.z << " half " << c.half << " min " << c.min_size;
        // An item dropped for size is counted here, not just missing from `kept`.
        EXPECT_EQ(list.too_small, c.drawn ? 0u : 1u);
    }
}

TEST(FrameBuilder, StampFilterSplitsStillFromMoving) {
    FrameBuilder b;
    DrawItem still = box_at({0, 0, 5});
    still.stamp = 3;
    DrawItem moving = box_at({0, 0, 6});
    moving.stamp = 9;
    b.items() = {still, moving};
    DrawList list;
    PassView v = camera_view();
    // Filter 1 keeps the item whose stamp, 3, is below the limit and filter 2 the one above it, 9.
    // Together the two passes draw both boxes once each.
    v.stamp_limit = 5;
    v.stamp_filter = 1;
    b.build(v, list);
    EXPECT_EQ(depths(list), std::vector<float>{5});
    v.stamp_filter = 2;
    b.build(v, list);
    EXPECT_EQ(depths(list), std::vector<float>{6});
}

TEST(FrameBuilder, SignatureChangesOnlyWhenThePassWouldLookDifferent) {
    FrameBuilder b;
    b.items() = {box_at({0, 0, 5}), box_at({1, 0, 9})};
    // `first` is the baseline and is never rebuilt; `again` is overwritten by each variation and
    // compared against it.
    DrawList first, again;
    b.build(camera_view(), first);
    b.build(camera_view(), again);
    EXPECT_EQ(first.signature, again.signature);

    // Only the stamp changes, while box and matrix stay as they were, so the signature has to take
    // in stamps. Code that moves an object must give it a new stamp for the change to show.
    b.items()[1].stamp = 42; // it moved
    b.build(camera_view(), again);
    EXPECT_NE(first.signature, again.signature);

    b.items()[1].stamp = 0;
    b.items().pop_back(); // one fewer
    b.build(camera_view(), again);
    EXPECT_NE(first.signature, again.signature);

    // Back to the baseline items, so the camera is the only difference left.
    b.items() = {box_at({0, 0, 5}), box_at({1, 0, 9})};
    PassView turned = camera_view();
    // About half a degree, small enough that both boxes stay in view. The signature must therefore
    // depend on the view itself, not just on which items were kept.
    turned.view_proj = glm::rotate(turned.view_proj, 0.01f, glm::vec3(0, 1, 0));
    b.build(turned, again);
    EXPECT_NE(first.signature, again.signature);
}

} // namespace
} // namespace engine
