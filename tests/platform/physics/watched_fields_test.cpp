// Field writes on an idle world: the world skips its steps while nothing is
// touched, so a write it mirrors must still reach the simulation at the next
// step, and writing back the value a field already holds must not wake it.
#include "physics_fixture.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "platform/core/registry.h"
#include "platform/render/mesh.h"
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"

namespace physics_test {
namespace {

// Checks the wrapper by itself first, then the same rules on a real Rigidbody through the
// registry. A clock reading is taken before a write and compared after it; just whether it changed
// matters, not by how much.
TEST(Watched, OnlyAChangedValueOrAWriteThroughTheRegistryCounts) {
    ChangeClock clock;
    Watched<vec3> v{vec3(1.f, 2.f, 3.f)};
    Watched<float> f = 0.f;
    v.watch(&clock);
    f.watch(&clock);
    std::uint64_t before = clock.now();
    v = vec3(1.f, 2.f, 3.f);
    f = 0.f;
    EXPECT_EQ(clock.now(), before) << "the same value";
    // Stores the value but leaves the clock alone, so whoever writes this way is not told of its
    // own write.
    v.set_quietly(vec3(4.f));
    EXPECT_EQ(clock.now(), before) << "a quiet write";
    EXPECT_EQ(v->x, 4.f);
    // An ordinary comparison calls 0 and -0 equal, so this write counts because the bits are
    // compared.
    f = -0.f;
    EXPECT_NE(clock.now(), before) << "-0 is another bit pattern";
    // The write of -0 moved the clock, so a new reading is needed before the next check.
    before = clock.now();
    // Just z differs from the (4, 4, 4) written quietly above; one changed component is enough.
    v = vec3(4.f, 4.f, 5.f);
    EXPECT_NE(clock.now(), before);
    EXPECT_EQ(v.get(), vec3(4.f, 4.f, 5.f));
    const Watched<vec3> copy = v;
    EXPECT_FALSE(copy.watched()) << "a copy is a field nobody mirrors yet";
    before = clock.now();
    // Passing null detaches the field from the clock; later writes go uncounted.
    v.watch(nullptr);
    v = vec3(9.f);
    EXPECT_EQ(clock.now(), before) << "let go of";

    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    auto* rb = e.create_object("Crate").add_component<Rigidbody>();
    const ChangeClock& changes = e.system<PhysicsWorld>()->field_changes();
    // The registry hands out a bare address, and a write through it bypasses the wrapper's
    // assignment. The writer therefore has to call wrote afterwards, while a reader calls nothing
    // and leaves the clock still.
    const FieldInfo* mass = Registry::global().find("Rigidbody")->field("mass");
    before = changes.now();
    EXPECT_EQ(mass->get_number(mass->address(*rb)), 1.0);
    EXPECT_EQ(changes.now(), before) << "asking for the address to read it";
    mass->set_number(mass->address(*rb), 3.0);
    mass->wrote(*rb);
    EXPECT_NE(changes.now(), before) << "a write through the registry";
    EXPECT_EQ(rb->mass, 3.f);
}

// Below the floor's top at 0, so a ray that met nothing cannot be mistaken for one that reached
// the floor.
constexpr float no_ray = -1.f;

// A crate asleep on the floor and static posts of each shape, centred 1 m up
// at x = 4, 8, ...; a ray straight down onto a post finds its top.
struct World : PhysicsScene {
    // GoogleTest's base class leaves TestBody pure virtual; an empty one lets a test make this
    // scene as a local variable, as many times as it needs.
    void TestBody() override {}
    Rigidbody& crate() { return *e.find("Crate")->get_component<Rigidbody>(); }
    template <class C>
    C& post(const char* name) { return *e.find(name)->get_component<C>(); }
    // Starts 10 above the object's centre and returns the height of whatever the ray meets first.
    // If the post no longer stops rays, that is the floor, at 0.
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
        // With change false it writes back what the field already holds, or does nothing for a
        // torque or a wake-up; with true it writes a new value.
        std::function<void(World&, bool change)> write;
        const char* post = nullptr; // the post whose top is measured, if any
        float top = no_ray;         // its top after the change
    };
    // Both meshes are made once, so that writing the cube back hands over the same pointer and
    // counts as no change.
    const auto cube = make_primitive_mesh("cube");
    const auto plane = make_primitive_mesh("plane");
    // Posts are centred at height 1, so a top is 1 plus the new half height: size 3 gives 1 + 1.5
    // = 2.5, and a box moved up by 1 gives 2 + 0.5 = 2.5. A capsule of radius 1.5 is wider than
    // its height of 2 and becomes a sphere, again 2.5; one laid along x rises by its radius to
    // 1.5. The plane is flat, at 1, and a trigger lets the ray through to the floor at 0.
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
             // Read before the write, so the unchanged case stores the same velocity. It still
             // calls wrote, and the world must stay idle all the same: a reported write is not
             // enough without a new value.
             const vec3 now = w.crate().velocity;
             *static_cast<vec3*>(f->address(w.crate())) = c ? vec3(2.f, 0.f, 0.f) : now;
             f->wrote(w.crate());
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
        // A new scene for each case, so one field's change cannot wake or alter the next.
        World w;
        // Without this the ray would still stop at the Box after it became a trigger, and the
        // isTrigger case could not see the change.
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
        // Six simulated seconds at 0.02 each.
        w.steps(300); // settled and asleep
        // The checks after this mean something only if the world starts out idle, so the test
        // stops here if it is not.
        ASSERT_TRUE(w.world().idle());
        ASSERT_EQ(w.crate().velocity.get(), vec3(0.f)) << "a body asleep is at rest, and says so";
        ASSERT_EQ(w.crate().angularVelocity.get(), vec3(0.f));
        const vec3 at = w.e.find("Crate")->position();

        // The unchanged write comes first, while the world is still asleep; after the real change
        // there would be no idleness left to keep.
        c.write(w, false);
        w.steps(3);
        EXPECT_TRUE(w.world().idle()) << "the value it already had";
        c.write(w, true);
        // A single step, because the change must be picked up by the very next one and not some
        // steps later.
        w.steps(1);
        EXPECT_FALSE(w.world().idle()) << "the change reached the step";
        // Cases about the crate, and the convex switch, name no post and are judged by the world
        // waking alone.
        if (c.post) {
            EXPECT_NEAR(w.top(c.post), c.top, 1e-3f);
        }
        // At 2 m/s a step of 0.02 s moves the crate about 0.04, so 0.02 leaves room for friction.
        if (std::string(c.what) == "velocity") {
            EXPECT_GT(w.e.find("Crate")->position().z, at.z + 0.02f) << "the crate moves";
        }
    }
}

// A scenario's set step writes through the registry's address: the idle
// world must hear of it (the crate slides off), as a scene edit would.
TEST(WatchedFields, AScenarioSetStepReachesAnIdleWorld) {
    // The first position check makes sure that the crate has not moved before the write. The last
    // takes z from 0.1 to 1.0, which is 0.55 give or take 0.45: the crate must have slid, but
    // friction decides how far.
    const std::string text = R"({"scene": {"name": "Slide", "objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
        {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]}]},
      "steps": [
        {"frames": 300},
        {"expect_position": "Crate", "equals": [0, 0.5, 0], "tolerance": 0.01},
        {"set_field": "Crate", "component": "Rigidbody", "field": "velocity", "value": [0, 0, 2]},
        {"frames": 50},
        {"expect_position": "Crate", "equals": [0, 0.5, 0.55], "tolerance": [0.05, 0.05, 0.45]}]})";
    ScenarioParse p = parse_scenario(text, "slide.json", ".");
    ASSERT_TRUE(p.ok) << p.error;
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::ostringstream out;
    // The run's output is collected so that it can be shown if the verdict is a failure.
    const ScenarioVerdict v = run_scenario(e, p.scenario, out);
    EXPECT_EQ(v.exit_code, 0) << out.str();
}

// Two engines in one process, each with a crate asleep on a floor and a
// post: what one engine's code writes or moves is counted by its own world
// and clock only, so the other's idle world does not even compare its fields.
TEST(WatchedFields, TwoEnginesInOneProcessDoNotSeeEachOthersWrites) {
    // Both scenes are built and settled the same way, so a difference between them can only come
    // from the write.
    const auto settle = [](World& w) {
        w.floor();
        w.body(w.box("Crate", {0.f, 0.5f, 0.f}, vec3(1.f)));
        w.box("Box", {4.f, 1.f, 0.f}, vec3(1.f));
        w.steps(300);
    };
    World a, b;
    settle(a);
    settle(b);
    ASSERT_TRUE(a.world().idle());
    ASSERT_TRUE(b.world().idle());

    struct Write {
        const char* what;
        std::function<void(World&)> write;
    };
    // The values differ from what the scenes hold after settling, and each engine gets each write
    // once, so none of them repeats a held value. The move goes through the object's transform
    // instead of a watched field.
    const std::vector<Write> writes = {
        {"a body field", [](World& w) { w.crate().mass = 5.f; }},
        {"a collider field", [](World& w) { w.post<BoxCollider>("Box").size = vec3(2.f); }},
        {"a force", [](World& w) { w.crate().add_force({0.f, 0.f, 50.f}); }},
        {"a wake-up", [](World& w) { w.crate().wake_up(); }},
        {"a write through the registry",
         [](World& w) {
             const FieldInfo* f = Registry::global().find("Rigidbody")->field("drag");
             f->set_number(f->address(w.crate()), 0.5);
             f->wrote(w.crate());
         }},
        {"a move", [](World& w) { w.e.find("Box")->set_position({4.f, 2.f, 0.f}); }},
    };
    for (const Write& wr : writes) {
        SCOPED_TRACE(wr.what);
        // Each engine takes a turn as the writer, so a leak in either direction shows.
        for (World* writer : {&a, &b}) {
            World& other = writer == &a ? b : a;
            // All four clocks are read before the write: the other engine's must stay equal, and
            // at least one of the writer's own must differ.
            const std::uint64_t fields = other.world().field_changes().now();
            const std::uint64_t moves = other.e.transform_clock().now();
            const std::uint64_t own_fields = writer->world().field_changes().now();
            const std::uint64_t own_moves = writer->e.transform_clock().now();
            wr.write(*writer);
            // Either clock will do, since a field write and a move are counted in different
            // places.
            EXPECT_TRUE(writer->world().field_changes().now() != own_fields ||
                        writer->e.transform_clock().now() != own_moves)
                << "the writer's own engine counts it";
            EXPECT_EQ(other.world().field_changes().now(), fields);
            EXPECT_EQ(other.e.transform_clock().now(), moves);
            // The other engine is stepped before the writer, so its idleness is judged with the
            // write made but not yet simulated.
            other.steps(2);
            EXPECT_TRUE(other.world().idle());
            writer->steps(1);
            EXPECT_FALSE(writer->world().idle()) << "the write reached its own world";
            // Needed before the roles swap: this engine is the idle one in the next turn, and
            // would fail that check if it were still awake.
            writer->steps(300); // settled again
        }
    }
}

} // namespace
} // namespace physics_test
