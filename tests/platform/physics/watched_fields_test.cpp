// Field writes on an idle world: the world skips its steps while nothing is
// touched, so a write it mirrors must still reach the simulation at the next
// step, and writing back the value a field already holds must not wake it.
#include "physics_fixture.h"

#include <cmath>
#include <functional>

#include "platform/core/registry.h"
#include "platform/render/mesh.h"

namespace physics_test {
namespace {

// Each check compares the shared clock with a reading taken just before it, so `before` has to be
// read again after a write that moves it, or the next check would pass on the old difference.
TEST(Watched, OnlyAChangedValueOrAWritableAddressCounts) {
    Watched<vec3> v{vec3(1.f, 2.f, 3.f)};
    Watched<float> f = 0.f;
    std::uint64_t before = WatchedClock::now();
    v = vec3(1.f, 2.f, 3.f);
    f = 0.f;
    EXPECT_EQ(WatchedClock::now(), before) << "the same value";
    v.set_quietly(vec3(4.f));
    EXPECT_EQ(WatchedClock::now(), before) << "a quiet write";
    EXPECT_EQ(v->x, 4.f);
    // f holds +0, and 0.f == -0.f is true for floats, so this write is noticed only if the stored
    // bits are compared.
    f = -0.f;
    EXPECT_NE(WatchedClock::now(), before) << "-0 is another bit pattern";
    before = WatchedClock::now();
    // Only z differs from the (4, 4, 4) set quietly, so the comparison must use the quiet value
    // and cover the whole vector.
    v = vec3(4.f, 4.f, 5.f);
    EXPECT_NE(WatchedClock::now(), before);
    EXPECT_EQ(v.get(), vec3(4.f, 4.f, 5.f));

    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    auto* rb = e.create_object("Crate").add_component<Rigidbody>();
    // Read afresh, because building the engine and the object may have moved the clock.
    before = WatchedClock::now();
    const FieldInfo* mass = Registry::global().find("Rigidbody")->field("mass");
    // This write goes through a plain address and bypasses the wrapper's assignment, so handing
    // out the address has to count as a change.
    mass->set_number(mass->address(*rb), 3.0);
    EXPECT_NE(WatchedClock::now(), before) << "a write through the registry";
    EXPECT_EQ(rb->mass, 3.f);
}

// Every top measured below lies between 0 and 2.5, so a miss cannot pass for a hit.
constexpr float no_ray = -1.f;

// A crate asleep on the floor and static posts of each shape, centred 1 m up
// at x = 4, 8, ...; a ray straight down onto a post finds its top.
struct World : PhysicsScene {
    // gtest leaves this pure virtual; the empty body lets a test create a World as a local object,
    // a new one for each case.
    void TestBody() override {}
    Rigidbody& crate() { return *e.find("Crate")->get_component<Rigidbody>(); }
    template <class C>
    C& post(const char* name) { return *e.find(name)->get_component<C>(); }
    // Starts 10 m above the object's position, so a unit cube centred at y = 1 is met from y = 11
    // and gives 1.5.
    float top(const char* name) {
        RaycastHit hit;
        const vec3 at = e.find(name)->position();
        if (!world().raycast(at + vec3(0.f, 10.f, 0.f), {0.f, -1.f, 0.f}, hit)) return no_ray;
        return hit.point.y;
    }
};

TEST(WatchedFields, AWriteOnAnIdleWorldReachesTheNextStepAndTheSameValueLeavesItIdle) {
    struct Case {
        const char* what;
        // With change false, the lambda must write exactly what the settled world holds, or do
        // nothing; any other value would wake the world and fail the idle check.
        std::function<void(World&, bool change)> write;
        const char* post = nullptr; // the post whose top is measured, if any
        // The posts are centred at y = 1: a box 3 m high ends at 1 + 1.5 = 2.5, and a capsule of
        // radius 0.5 laid on its side at 1.5. A radius of 1.5 on a capsule 2 m high still gives
        // 2.5, since the height cannot be less than the diameter.
        float top = no_ray;         // its top after the change
    };
    // Made once and shared, so the unchanged mesh case writes back the same cube the block was
    // given.
    const auto cube = make_primitive_mesh("cube");
    const auto plane = make_primitive_mesh("plane");
    const std::vector<Case> cases = {
        {"velocity", [](World& w, bool c) { w.crate().velocity = c ? vec3(0.f, 0.f, 2.f) : vec3(0.f); }},
        {"angularVelocity", [](World& w, bool c) { w.crate().angularVelocity = c ? vec3(0.f, 3.f, 0.f) : vec3(0.f); }},
        {"mass", [](World& w, bool c) { w.crate().mass = c ? 4.f : 1.f; }},
        {"drag", [](World& w, bool c) { w.crate().drag = c ? 2.f : 0.f; }},
        {"angularDrag", [](World& w, bool c) { w.crate().angularDrag = c ? 1.f : 0.05f; }},
        {"useGravity", [](World& w, bool c) { w.crate().useGravity = !c; }},
        {"isKinematic", [](World& w, bool c) { w.crate().isKinematic = c; }},
        {"a torque", [](World& w, bool c) { if (c) w.crate().add_torque({0.f, 5.f, 0.f}, ForceMode::VelocityChange); }},
        {"a wake-up", [](World& w, bool c) { if (c) w.crate().wake_up(); }},
        {"velocity through the registry",
         [](World& w, bool c) {
             const FieldInfo* f = Registry::global().find("Rigidbody")->field("velocity");
             // Copied before the address is requested, so the unchanged case writes back the
             // current value through a writable address, and the world must still stay idle.
             const vec3 now = w.crate().velocity;
             *static_cast<vec3*>(f->address(w.crate())) = c ? vec3(2.f, 0.f, 0.f) : now;
         }},
        {"the crate's box size", [](World& w, bool c) { w.e.find("Crate")->get_component<BoxCollider>()->size = vec3(c ? 2.f : 1.f); }},
        {"size", [](World& w, bool c) { w.post<BoxCollider>("Box").size = c ? vec3(1.f, 3.f, 1.f) : vec3(1.f); }, "Box", 2.5f},
        {"center", [](World& w, bool c) { w.post<BoxCollider>("Box").center = vec3(0.f, c ? 1.f : 0.f, 0.f); }, "Box", 2.5f},
        {"isTrigger", [](World& w, bool c) { w.post<BoxCollider>("Box").isTrigger = c; }, "Box", 0.f},
        {"sphere radius", [](World& w, bool c) { w.post<SphereCollider>("Ball").radius = c ? 1.5f : 0.5f; }, "Ball", 2.5f},
        {"capsule height", [](World& w, bool c) { w.post<CapsuleCollider>("Pill").height = c ? 3.f : 2.f; }, "Pill", 2.5f},
        {"capsule radius", [](World& w, bool c) { w.post<CapsuleCollider>("Pill").radius = c ? 1.5f : 0.5f; }, "Pill", 2.5f},
        {"capsule direction", [](World& w, bool c) { w.post<CapsuleCollider>("Pill").direction = c ? 0 : 1; }, "Pill", 1.5f},
        {"mesh", [&](World& w, bool c) { w.post<MeshCollider>("Block").mesh = {"", c ? plane : cube}; }, "Block", 1.f},
        {"convex", [](World& w, bool c) { w.post<MeshCollider>("Block").convex = c; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // With triggers skipped, a box turned into a trigger lets the ray through to the floor,
        // hence its expected top of 0.
        w.world().queries_hit_triggers = false;
        w.floor();
        w.body(w.box("Crate", {0.f, 0.5f, 0.f}, vec3(1.f)));
        w.box("Box", {4.f, 1.f, 0.f}, vec3(1.f));
        w.sphere("Ball", {8.f, 1.f, 0.f}, 0.5f);
        GameObject& pill = w.e.create_object("Pill");
        pill.set_position({12.f, 1.f, 0.f});
        pill.add_component<CapsuleCollider>();
        GameObject& block = w.e.create_object("Block");
        block.set_position({16.f, 1.f, 0.f});
        block.add_component<MeshCollider>()->mesh = {"", cube};
        w.steps(300); // settled and asleep
        ASSERT_TRUE(w.world().idle());
        // Must be exactly zero, because the unchanged cases write vec3(0) and a tiny leftover
        // speed would make that a real change.
        ASSERT_EQ(w.crate().velocity.get(), vec3(0.f)) << "a body asleep is at rest, and says so";
        ASSERT_EQ(w.crate().angularVelocity.get(), vec3(0.f));
        const vec3 at = w.e.find("Crate")->position();

        c.write(w, false);
        w.steps(3);
        EXPECT_TRUE(w.world().idle()) << "the value it already had";
        // The changed write comes second, since it ends the idle state that the first half checks.
        // A single step follows, so a write mirrored one step late fails.
        c.write(w, true);
        w.steps(1);
        EXPECT_FALSE(w.world().idle()) << "the change reached the step";
        if (c.post) {
            EXPECT_NEAR(w.top(c.post), c.top, 1e-3f);
        }
        // Matches the whole text, so the registry case, which moves the crate along x, is left
        // out.
        if (std::string(c.what) == "velocity") {
            EXPECT_GT(w.e.find("Crate")->position().z, at.z + 0.02f) << "the crate moves";
        }
    }
}

} // namespace
} // namespace physics_test
