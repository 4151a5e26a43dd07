// The contact buffer on its own, fed points the way the step walks its
// manifolds: a pair begins once however often it is seen, events come out
// in the order their pairs began with their points in order, a pair that
// keeps touching begins nothing and one that left and came back begins again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/internal/contact_buffer.h"

namespace {

using namespace engine;
using namespace engine::physics_internal;

// One contact point of a step: the pair's ids and whether the point touches
// (nearer than touch_distance) or is only kept by the manifold.
struct Point {
    std::uint64_t a, b;
    bool touches = true;
};

// Feeds one step's points as the world's gathering does; the point's x says
// which point of the step it was.
void step(ContactBuffer& buffer, const std::vector<Point>& points) {
    buffer.begin_step(points.size());
    float n = 0.f;
    for (const Point& p : points) {
        n += 1.f;
        const PairKey key = pair_key(p.a, p.b);
        if (buffer.still_touching(key) || !p.touches) continue;
        bool began = false;
        PendingEvent& ev = buffer.touch(key, began);
        if (began) ev.velocity_a = vec3(static_cast<float>(key.a), static_cast<float>(key.b), 0.f);
        buffer.add_contact(ev, {vec3(n, 0.f, 0.f), vec3(0.f), vec3(0.f, 1.f, 0.f)});
    }
    buffer.end_step();
}

// "a-b:points" per event, oldest first, taking them out.
std::string take(ContactBuffer& buffer) {
    std::string out;
    for (const PendingEvent& ev : buffer.take()) {
        out += std::to_string(static_cast<int>(ev.velocity_a.x)) + "-" + std::to_string(static_cast<int>(ev.velocity_a.y)) + ":";
        buffer.for_each_contact(ev, [&](const Contact& c) { out += std::to_string(static_cast<int>(c.on_a.x)); });
        out += " ";
    }
    buffer.release();
    return out;
}

TEST(ContactBuffer, PairsBeginOnceInOrderWithTheirPointsAndAgainOnlyAfterLeaving) {
    struct Case {
        const char* what;
        std::vector<std::vector<Point>> steps; // the steps before one delivery
        std::string events;
    };
    const std::vector<Case> cases = {
        {"nothing", {{}}, ""},
        {"two pairs, in the order they began", {{{3, 4}, {1, 2}}}, "3-4:1 1-2:2 "},
        {"a pair seen at several points (a compound's manifolds) is one event with every point",
         {{{1, 2}, {5, 6}, {2, 1}, {1, 2}}}, "1-2:134 5-6:2 "},
        {"a point the manifold keeps but that does not touch begins nothing", {{{1, 2, false}}}, ""},
        {"it begins at the first point that touches", {{{1, 2, false}, {1, 2}}}, "1-2:2 "},
        {"still touching at the next step: nothing new", {{{1, 2}}, {{1, 2}, {3, 4}}}, "1-2:1 3-4:2 "},
        {"kept by the manifold without touching still counts as touching", {{{1, 2}}, {{1, 2, false}}, {{1, 2}}},
         "1-2:1 "},
        {"left for a step and back: it begins again", {{{1, 2}}, {}, {{1, 2}}}, "1-2:1 1-2:1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContactBuffer buffer;
        for (const auto& s : c.steps) step(buffer, s);
        EXPECT_EQ(take(buffer), c.events);
        EXPECT_EQ(buffer.pending(), 0u);
    }
}

TEST(ContactBuffer, DeliveryTakesTheBatchWhileTheNextStepsGatherAndEveryListKeepsItsRoom) {
    ContactBuffer buffer;
    buffer.keep_room(8);
    EXPECT_EQ(buffer.room(), 8u);
    buffer.keep_room(4);
    EXPECT_EQ(buffer.room(), 8u) << "never shrinks";

    step(buffer, {{1, 2}, {3, 4}});
    EXPECT_EQ(buffer.pending(), 2u);
    EXPECT_EQ(buffer.touching(), 2u);
    // Taken out: a step during the delivery (none runs from a hook, but the
    // lists must not be shared) gathers into the other lists.
    const auto batch = buffer.take();
    ASSERT_EQ(batch.size(), 2u);
    step(buffer, {{1, 2}, {5, 6}});
    EXPECT_EQ(buffer.pending(), 1u) << "only the new pair";
    int points = 0;
    buffer.for_each_contact(batch[1], [&](const Contact&) { ++points; });
    EXPECT_EQ(points, 1) << "the taken batch keeps its own points";
    buffer.release();
    EXPECT_EQ(take(buffer), "5-6:2 ");

    // A scene that settled: the same pairs beginning and ending again and
    // again, past the tables' first room, take nothing new after the first round.
    std::vector<Point> many;
    for (std::uint64_t i = 0; i < 200; ++i) many.push_back({i, 1000 + i});
    const auto round = [&] {
        step(buffer, many);
        step(buffer, {});
        take(buffer);
    };
    round();
    const std::size_t room = buffer.room();
    const std::size_t room_for_hooks = buffer.collision().contacts.capacity();
    for (int i = 0; i < 5; ++i) round();
    EXPECT_EQ(buffer.room(), room);
    EXPECT_EQ(buffer.collision().contacts.capacity(), room_for_hooks);
    EXPECT_GE(room, many.size());
}

} // namespace
