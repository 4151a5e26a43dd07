/*
 * Pushes, drops, carries and hinges bodies, then checks their poses and velocities after a known
 * number of 0.02 s steps. A test sets fields or asks for forces on the Rigidbody component, lets
 * the engine step, and reads the result from the component and its GameObject, to which the step
 * writes the pose. Expected values come from plain formulas, with tolerances where contacts or
 * drag blur them and exact comparison where nothing may move at all. Table tests give each row a
 * new engine, so that bodies of different rows never touch.
 */
#include "physics_fixture.h"

#include <functional>

namespace physics_test {
namespace {

using Bodies = PhysicsScene;

// A floating ball of radius 0.5 whose nearest point is `gap` from the centre
// of an explosion of radius 10 on the x axis.
TEST_F(Bodies, ExplosionFallsOffLinearlyToTheRadius) {
    struct Case {
        float gap;
        ForceMode mode;
        float expected_speed; // force 8, mass 2
    };
    // The speed is 8 * (1 - gap / 10), and an impulse is also divided by the mass of 2. A gap of
    // 2.5 gives 6 as a velocity change and 3 as an impulse; 9.99 gives 0.008. Past the radius the
    // result is 0 and must not turn negative, which would pull the ball in.
    const Case cases[] = {
        {0.f, ForceMode::VelocityChange, 8.f},   {2.5f, ForceMode::VelocityChange, 6.f},
        {5.f, ForceMode::VelocityChange, 4.f},   {7.5f, ForceMode::VelocityChange, 2.f},
        {5.f, ForceMode::Impulse, 2.f},          {2.5f, ForceMode::Impulse, 3.f},
        {9.99f, ForceMode::VelocityChange, 0.008f}, {10.5f, ForceMode::VelocityChange, 0.f},
        {30.f, ForceMode::Impulse, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " mode " << static_cast<int>(c.mode));
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& ball = local.create_object("Ball");
        // The explosion is at the origin, so adding the radius of 0.5 to the centre leaves the
        // ball's nearest point exactly `gap` away.
        ball.set_position({c.gap + 0.5f, 0.f, 0.f});
        ball.add_component<SphereCollider>()->radius = 0.5f;
        auto* rb = ball.add_component<Rigidbody>();
        rb->mass = 2.f;
        rb->useGravity = false;
        local.step(0.02f);
        rb->add_explosion_force(8.f, vec3(0.f), 10.f, 0.f, c.mode);
        // The push is asked for between steps; its effect on the velocity is read after this one.
        local.step(0.02f);
        EXPECT_NEAR(rb->velocity->x, c.expected_speed, 1e-3f);
        EXPECT_NEAR(rb->velocity->y, 0.f, 1e-4f);
        EXPECT_NEAR(glm::length(rb->angularVelocity.get()), 0.f, 1e-4f) << "a push through the centre does not spin";
    }
}

TEST_F(Bodies, OffCentreExplosionSpinsAndTheModifierLifts) {
    GameObject& crate = box("Crate", vec3(0.f), vec3(1.f));
    Rigidbody& rb = body(crate);
    rb.useGravity = false;
    steps(1);
    // Nearest point (0.5, 0.4, 0): pushed along -x above the middle, so it
    // turns about z.
    rb.add_explosion_force(5.f, {2.f, 0.4f, 0.f}, 10.f, 0.f, ForceMode::Impulse);
    steps(1);
    // These limits are loose: they check the direction of the push and that there is a spin, not
    // how strong either is. The sign of the spin is left open by std::abs.
    EXPECT_LT(rb.velocity->x, -0.1f);
    EXPECT_GT(std::abs(rb.angularVelocity->z), 0.1f);

    GameObject& ball = sphere("Ball", {20.f, 0.f, 0.f}, 0.5f);
    Rigidbody& b = body(ball);
    b.useGravity = false;
    steps(1);
    // The fourth argument lowers the centre by 2 to (18, -2, 0), so the ball at (20, 0, 0) lies up
    // and to the right of it at 45 degrees. Without it the push would run along x alone and leave
    // y at 0.
    b.add_explosion_force(5.f, {18.f, 0.f, 0.f}, 10.f, 2.f, ForceMode::VelocityChange);
    steps(1);
    EXPECT_GT(b.velocity->y, 0.5f) << "a centre moved down pushes up";
    EXPECT_GT(b.velocity->x, 0.5f);
}

TEST_F(Bodies, ForceModes) {
    struct Case {
        ForceMode mode;
        float expected; // value 10, mass 4, step 0.02
    };
    // Force and Impulse divide by the mass, VelocityChange and Acceleration do not; Force and
    // Acceleration also multiply by the step time. The same value of 10 thus gives 0.05, 0.2, 2.5
    // and 10.
    const Case cases[] = {{ForceMode::Force, 10.f / 4.f * 0.02f},
                          {ForceMode::Acceleration, 10.f * 0.02f},
                          {ForceMode::Impulse, 10.f / 4.f},
                          {ForceMode::VelocityChange, 10.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& o = local.create_object("Body");
        o.add_component<BoxCollider>();
        auto* rb = o.add_component<Rigidbody>();
        rb->mass = 4.f;
        rb->useGravity = false;
        // No step has run yet on this engine, so the request has to be kept until the first one.
        rb->add_force({10.f, 0.f, 0.f}, c.mode);
        local.step(0.02f);
        EXPECT_NEAR(rb->velocity->x, c.expected, 1e-4f);
    }
}

// Pushes given while a body is switched off, or its object inactive, are
// dropped, not saved up for when it comes back. A sibling component's
// enabled hook, which runs before the body's own, still launches it.
struct Launcher : Component {
    void on_enabled() override {
        // Needs a Rigidbody on the same object by the time the hook runs, as the pointer is not
        // checked.
        game_object().get_component<Rigidbody>()->add_force({0.f, 0.f, 5.f}, ForceMode::VelocityChange);
    }
};

TEST_F(Bodies, ForcesWhileSwitchedOffAreDropped) {
    struct Case {
        const char* what;
        std::function<void(Rigidbody&, bool)> set_on;
    };
    const std::vector<Case> cases = {
        {"body disabled", [](Rigidbody& rb, bool on) { rb.set_enabled(on); }},
        {"object inactive", [](Rigidbody& rb, bool on) { rb.game_object().set_active(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& o = local.create_object("Body");
        o.add_component<BoxCollider>();
        auto* rb = o.add_component<Rigidbody>();
        rb->useGravity = false;
        local.step(0.02f);
        c.set_on(*rb, false);
        rb->add_force({10.f, 0.f, 0.f}, ForceMode::VelocityChange);
        rb->add_torque({0.f, 10.f, 0.f}, ForceMode::VelocityChange);
        rb->add_explosion_force(100.f, {-1.f, 0.f, 0.f}, 0.f, 0.f, ForceMode::Impulse);
        // A step passes while the body is off, and another after it is back on, so a push that was
        // only put off would show up in the checks.
        local.step(0.02f);
        c.set_on(*rb, true);
        local.step(0.02f);
        // Exact equality works here because gravity is off and every push was dropped, so nothing
        // should have been added to these zeros.
        EXPECT_EQ(rb->velocity, vec3(0.f));
        EXPECT_EQ(rb->angularVelocity, vec3(0.f));
        EXPECT_EQ(o.position(), vec3(0.f));
    }
    Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    GameObject& shell = local.create_object("Shell");
    // The object is off while it is put together, so the hook runs at set_active(true), when all
    // three components are there. Launcher is added before Rigidbody, which puts its hook ahead of
    // the body's own.
    shell.set_active(false);
    shell.add_component<SphereCollider>();
    shell.add_component<Launcher>();
    shell.add_component<Rigidbody>()->useGravity = false;
    shell.set_active(true);
    local.step(0.02f);
    EXPECT_NEAR(shell.get_component<Rigidbody>()->velocity->z, 5.f, 1e-4f);
}

TEST_F(Bodies, FallsUnderGravityAndRestsOnTheFloor) {
    floor();
    GameObject& crate = box("Crate", {0.f, 3.f, 0.f}, vec3(1.f));
    Rigidbody& rb = body(crate);
    steps(10);
    EXPECT_LT(crate.position().y, 3.f);
    // After 0.2 s of free fall the speed is about 1.96 m/s, well past this limit.
    EXPECT_LT(rb.velocity->y, -1.f);
    steps(150);
    // The floor's top is at 0 and the crate is 1 high, so its centre rests at 0.5.
    EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb.velocity->y, 0.f, 0.05f);
}

TEST_F(Bodies, KinematicFollowsItsObjectThenFallsFromWhereItIs) {
    GameObject& bone = box("Bone", {0.f, 5.f, 0.f}, vec3(0.5f));
    Rigidbody& rb = body(bone);
    rb.isKinematic = true;
    steps(20);
    EXPECT_FLOAT_EQ(bone.position().y, 5.f) << "a kinematic body does not fall";
    bone.set_position({3.f, 6.f, 1.f});
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(raycast(e, {3.f, 10.f, 1.f}, -vec3_up, hit));
    // The box is 0.5 high, so its top is 0.25 above the centre at 6.
    EXPECT_NEAR(hit.point.y, 6.25f, 1e-3f) << "the body went with its object";

    rb.isKinematic = false;
    steps(1);
    // One step of gravity gives about -0.196. The jump of several metres just before, while the
    // body was kinematic, must not be left over as speed.
    EXPECT_NEAR(rb.velocity->y, -9.81f * 0.02f, 0.02f) << "starts at rest";
    EXPECT_NEAR(bone.position().x, 3.f, 1e-4f);
    steps(24);
    // One step and then 24 make 0.5 s, and 0.5 * 9.81 * 0.25 is a fall of about 1.23.
    EXPECT_NEAR(bone.position().y, 6.f - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(bone.position().x, 3.f, 1e-3f);
}

TEST_F(Bodies, MovingKinematicBodyPushesDynamicOnes) {
    floor();
    GameObject& ball = sphere("Ball", {2.f, 0.5f, 0.f}, 0.5f);
    body(ball);
    GameObject& paddle = box("Paddle", {0.f, 0.5f, 0.f}, vec3(1.f));
    body(paddle).isKinematic = true;
    steps(20);
    for (int i = 0; i < 50; ++i) {
        paddle.translate({0.04f, 0.f, 0.f}); // 2 m/s
        // One step for each small move makes the paddle travel and push. Moved by 2 in a single
        // jump it would land right on top of the ball.
        steps(1);
    }
    EXPECT_NEAR(paddle.position().x, 2.f, 1e-4f);
    // The paddle ends at x 2 with its face at 2.5, so a ball of radius 0.5 in front of it has its
    // centre at about 3 or beyond.
    EXPECT_GT(ball.position().x, 2.9f) << "pushed ahead of the paddle";
}

// A body under a moved and turned parent (a bone): the pose written
// back is the world pose.
TEST_F(Bodies, BodyOnAChildObjectWritesItsWorldPose) {
    floor();
    GameObject& root = e.create_object("Root");
    root.set_position({5.f, 2.f, 0.f});
    root.set_euler_angles({0.f, 90.f, 0.f});
    GameObject& part = e.create_object("Part", &root);
    // The part starts at height 2 + 1 = 3, and the parent's turn also changes its x and z. A world
    // pose written back as if it were local would be moved and turned by the parent once more, and
    // the checks against `start` would fail.
    part.set_local_position({0.f, 1.f, 2.f});
    part.add_component<SphereCollider>()->radius = 0.5f;
    body(part);
    const vec3 start = part.position();
    steps(100);
    EXPECT_NEAR(part.position().x, start.x, 0.05f);
    EXPECT_NEAR(part.position().z, start.z, 0.05f);
    EXPECT_NEAR(part.position().y, 0.5f, 0.05f);
    EXPECT_NEAR(root.position().x, 5.f, 1e-6f) << "the parent stays";
    EXPECT_NEAR(root.position().y, 2.f, 1e-6f);
}

TEST_F(Bodies, AddingAndRemovingTheBodyAfterTheCollider) {
    GameObject& crate = box("Crate", {0.f, 5.f, 0.f}, vec3(1.f));
    steps(5);
    EXPECT_FLOAT_EQ(crate.position().y, 5.f) << "static until it has a body";
    Rigidbody& rb = body(crate);
    steps(10);
    EXPECT_LT(crate.position().y, 4.9f);
    e.destroy(rb);
    steps(1);
    // Read after the step that follows destroy(), so that the height compared below is one reached
    // without a body.
    const float y = crate.position().y;
    steps(10);
    EXPECT_FLOAT_EQ(crate.position().y, y) << "static again";
    RaycastHit hit;
    ASSERT_TRUE(raycast(e, {0.f, y, -5.f}, vec3_forward, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_TRUE(hit.collider->is_static());
}

TEST_F(Bodies, MovingADynamicObjectFromCodeTeleportsItsBody) {
    GameObject& ball = sphere("Ball", {0.f, 10.f, 0.f}, 0.5f);
    Rigidbody& rb = body(ball);
    rb.useGravity = false;
    rb.velocity = {1.f, 0.f, 0.f};
    steps(5);
    EXPECT_NEAR(ball.position().x, 0.1f, 1e-3f);
    ball.set_position({-20.f, 10.f, 0.f});
    steps(5);
    // Five steps at 1 m/s cover 0.1 from the new place at -20. The move changes where the body is
    // but keeps its velocity.
    EXPECT_NEAR(ball.position().x, -19.9f, 1e-3f);
    EXPECT_NEAR(rb.velocity->x, 1.f, 1e-4f);
}

// A door hinged at its left edge to the world swings down about the hinge
// and, damped, comes to hang below it; with the hinge removed it falls.
TEST_F(Bodies, HingeHoldsTheAnchorUntilRemoved) {
    GameObject& door = box("Door", {0.5f, 2.f, 0.f}, {1.f, 2.f, 0.1f});
    Rigidbody& rb = body(door, 10.f);
    // Damps the swing, so that the door is at rest once the 400 steps, or 8 s, are over.
    rb.angularDrag = 3.f;
    auto* hinge = door.add_component<HingeJoint>();
    // In the door's own space: from the centre (0.5, 2, 0) this is the world point (0, 2, 0).
    // Hanging at rest, the centre is 0.5 straight below it, at (0, 1.5, 0).
    hinge->anchor = {-0.5f, 0.f, 0.f};
    hinge->axis = {0.f, 0.f, 1.f};
    steps(10);
    EXPECT_LT(door.position().y, 1.95f) << "the free edge swings down";
    steps(400);
    EXPECT_EQ(world().joint_count(), 1u);
    // The anchor turns with the door, so it is brought into world space with the door's present
    // pose before it is compared.
    EXPECT_NEAR(glm::distance(door.transform_point(hinge->anchor), vec3(0.f, 2.f, 0.f)), 0.f, 0.02f)
        << "the hinge point stays";
    EXPECT_NEAR(door.position().x, 0.f, 0.03f) << "hangs below the hinge";
    EXPECT_NEAR(door.position().y, 1.5f, 0.03f);
    EXPECT_NEAR(door.position().z, 0.f, 0.01f) << "turns only about the axis";
    e.destroy(*hinge);
    steps(30);
    // 0.6 s of free fall is about 1.77, which takes the centre from 1.5 to below 0.
    EXPECT_LT(door.position().y, 0.f) << "free, it falls";
    EXPECT_LT(rb.velocity->y, -2.f);
}

TEST_F(Bodies, HingeToAnotherBodyAndLosingIt) {
    GameObject& frame = box("Frame", {0.f, 3.f, 0.f}, vec3(0.2f));
    body(frame).isKinematic = true;
    GameObject& lamp = box("Lamp", {0.f, 2.f, 0.f}, vec3(0.3f));
    body(lamp);
    auto* hinge = lamp.add_component<HingeJoint>();
    // One unit above the lamp's centre at height 2 is the centre of the frame at 3.
    hinge->anchor = {0.f, 1.f, 0.f};
    hinge->connectedBody = frame.get_component<Rigidbody>();
    steps(50);
    EXPECT_NEAR(lamp.position().y, 2.f, 0.02f) << "hangs from the frame";
    // The hinge component stays on the lamp while the body it is connected to goes away. The joint
    // must then let go: 0.5 s of fall is about 1.23, from 2 to below 1.
    e.destroy(frame);
    steps(25);
    EXPECT_LT(lamp.position().y, 1.f) << "the frame is gone: the lamp falls";
}

// Two engines fed the same scene give the same poses, bit for bit.
TEST(BodiesDeterminism, SameSceneSameResult) {
    // Each call builds an engine from nothing with the same seed and the same order of creation,
    // so neither run can see the other.
    auto run = [] {
        Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& ground = e.create_object("Ground");
        ground.set_position({0.f, -0.5f, 0.f});
        ground.add_component<BoxCollider>()->size = {20.f, 1.f, 20.f};
        std::vector<GameObject*> crates;
        for (int i = 0; i < 12; ++i) {
            GameObject& c = e.create_object("Crate");
            // The unit crates start 1.1 apart, shifted and turned by different amounts, so the
            // pile tumbles with many contacts. A small difference between the runs would grow over
            // the 200 frames.
            c.set_position({0.1f * static_cast<float>(i % 3), 1.f + 1.1f * static_cast<float>(i), 0.05f * static_cast<float>(i)});
            c.set_euler_angles({7.f * static_cast<float>(i), 11.f * static_cast<float>(i), 0.f});
            c.add_component<BoxCollider>();
            c.add_component<Rigidbody>();
            crates.push_back(&c);
        }
        e.run_frames(200, 0.02f);
        std::vector<float> out;
        for (GameObject* c : crates)
            for (float v : {c->position().x, c->position().y, c->position().z, c->rotation().x, c->rotation().w})
                out.push_back(v);
        return out;
    };
    // Compares the floats without a tolerance, as near equality would hide the start of a drift.
    EXPECT_EQ(run(), run());
}

} // namespace
} // namespace physics_test

namespace physics_test {
namespace {

// A stop asked for before the first step (the game closing during a load)
// leaves the level unbuilt and unstepped; once cleared, the next step builds
// all of it.
TEST_F(Bodies, StopRequestPutsOffBuildingTheWorld) {
    floor();
    GameObject& crate = box("Crate", {0.f, 3.f, 0.f}, vec3(1.f));
    body(crate);
    e.stop_request().request();
    steps(5);
    RaycastHit hit;
    // The ray points straight at the crate and the floor, so a miss means that neither has reached
    // the world.
    EXPECT_FALSE(raycast(e, {0.f, 10.f, 0.f}, -vec3_up, hit)) << "nothing built yet";
    EXPECT_FLOAT_EQ(crate.position().y, 3.f) << "no step on a half-built world";
    e.stop_request().clear();
    // No step lies between clear() and this cast, so the query itself has to build what was put
    // off.
    ASSERT_TRUE(raycast(e, {0.f, 10.f, 0.f}, -vec3_up, hit));
    EXPECT_EQ(hit.object, &crate);
    // Enough time for the crate to fall 2.5 and settle, which it can do only if the floor was
    // built as well.
    steps(150);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.03f) << "fell and landed on the floor";
}

} // namespace
} // namespace physics_test
