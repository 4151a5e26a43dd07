/*
 * Drives a CharacterController against boxes and checks where it ends up and whether it counts as
 * grounded. A frame is one engine step followed by one simple_move, which takes a velocity and
 * adds the falling itself, while move takes a displacement. The expected positions follow from a
 * capsule 2 m high with a radius of 0.5 m, centred on its object and resting skinWidth above the
 * ground. Tests that run several cases build a new engine for each, so no case sees the boxes of
 * another.
 */
#include "physics_fixture.h"

#include <cmath>

namespace physics_test {
namespace {

struct Character : PhysicsScene {
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;

    // A 2 m capsule whose feet are at `feet`.
    void spawn(vec3 feet) {
        // The object's position is the middle of the capsule, hence 1 m above the feet.
        player = &e.create_object("Player");
        player->set_position(feet + vec3(0.f, 1.f, 0.f));
        cc = player->add_component<CharacterController>();
    }
    // simple_move from the physics step, as the player controller does.
    void walk(vec3 velocity, int n) {
        // The step comes first because it sets the frame time that simple_move turns the velocity
        // into a distance with.
        for (int i = 0; i < n; ++i) {
            e.step(0.02f);
            cc->simple_move(velocity);
        }
    }
    float feet() const { return player->position().y - 1.f; }
};

TEST_F(Character, FallsAndIsGroundedAfterLanding) {
    floor();
    spawn({0.f, 3.f, 0.f});
    walk(vec3(0.f), 5);
    EXPECT_FALSE(cc->isGrounded);
    EXPECT_LT(cc->velocity.y, -0.5f);
    // At 9.81 m/s² a drop of 3 m takes about 0.78 s, so these 1.2 s leave time to land and settle.
    walk(vec3(0.f), 60);
    EXPECT_TRUE(cc->isGrounded);
    // The feet stop skinWidth short of the surface, not on it.
    EXPECT_NEAR(feet(), cc->skinWidth, 0.02f);
    EXPECT_NEAR(cc->velocity.y, 0.f, 0.5f);
    walk(vec3(0.f), 50);
    EXPECT_TRUE(cc->isGrounded) << "stays grounded standing still";
    EXPECT_NEAR(feet(), cc->skinWidth, 0.02f);
}

// Standing still tests no ground: it must not make a grounded character
// airborne, whether asked directly or by every simple_move while paused.
TEST_F(Character, StandingStillOrPausedStaysGrounded) {
    floor();
    spawn({0.f, 0.5f, 0.f});
    walk(vec3(0.f), 60);
    ASSERT_TRUE(cc->isGrounded);
    const vec3 at = player->position();
    cc->move(vec3(0.f));
    EXPECT_TRUE(cc->isGrounded) << "move(0)";
    EXPECT_EQ(cc->velocity, vec3(0.f));
    e.time().set_time_scale(0.f);
    for (int i = 0; i < 3; ++i) {
        e.step(0.02f);
        // The return value is the grounded state. With no time passing, the 2 m/s must not move
        // the character either, which the exact comparison below checks.
        EXPECT_TRUE(cc->simple_move({2.f, 0.f, 0.f})) << "paused frame " << i;
    }
    EXPECT_EQ(player->position(), at);
    e.time().set_time_scale(1.f);
    walk(vec3(0.f), 5);
    EXPECT_TRUE(cc->isGrounded) << "no fall built up over the pause";
    EXPECT_NEAR(player->position().y, at.y, 0.01f);
}

// Walks at 2 m/s toward a box of the given height whose near face is at z = 2.
TEST_F(Character, ClimbsStepsNotWalls) {
    struct Case {
        float height;
        bool climbs;
    };
    // The box of 0.45 m is lower than the capsule's 0.5 m radius, so its edge meets the rounded
    // bottom; the character must still not ride up over it.
    for (const Case c : {Case{0.25f, true}, Case{0.1f, true}, Case{1.f, false}, Case{0.45f, false}}) {
        SCOPED_TRACE(c.height);
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& ground = local.create_object("Floor");
        ground.set_position({0.f, -0.5f, 0.f});
        ground.add_component<BoxCollider>()->size = {20.f, 1.f, 40.f};
        GameObject& step = local.create_object("Step");
        step.set_position({0.f, c.height * 0.5f, 4.f});
        step.add_component<BoxCollider>()->size = {20.f, c.height, 4.f};
        GameObject& p = local.create_object("Player");
        p.set_position({0.f, 1.1f, 0.f});
        auto* ctl = p.add_component<CharacterController>();
        // 150 frames at 2 m/s make 6 m at most, so a climber ends on top of the box, which reaches
        // from z = 2 to z = 6.
        for (int i = 0; i < 150; ++i) {
            local.step(0.02f);
            ctl->simple_move({0.f, 0.f, 2.f});
        }
        if (c.climbs) {
            EXPECT_GT(p.position().z, 4.f);
            EXPECT_NEAR(p.position().y - 1.f, c.height + ctl->skinWidth, 0.03f);
            EXPECT_TRUE(ctl->isGrounded);
        } else {
            // The centre stays one radius before the face at z = 2, so at about 1.5; the next
            // check allows for the skin and 0.05 m more.
            EXPECT_LT(p.position().z, 2.f - 0.5f + 0.01f) << "stopped by the face";
            EXPECT_GT(p.position().z, 2.f - 0.5f - ctl->skinWidth - 0.05f) << "right at it";
            EXPECT_NEAR(p.position().y - 1.f, ctl->skinWidth, 0.03f);
        }
    }
}

TEST_F(Character, SlidesAlongAWall) {
    floor();
    GameObject& wall = box("Wall", {0.f, 1.f, 3.f}, {20.f, 2.f, 1.f});
    wall.set_euler_angles({0.f, 30.f, 0.f});
    spawn({0.f, 0.05f, 0.f});
    // Without the wall this would be 6 m straight ahead. The capsule touches the slanted face near
    // z = 1.85, and if only the motion into the wall is lost, it slides on at 3 * sin 30 = 1.5
    // m/s, which comes to about 1.8 m sideways.
    walk({0.f, 0.f, 3.f}, 100);
    EXPECT_GT(std::abs(player->position().x), 1.f) << "pushed sideways along the slanted wall";
    EXPECT_LT(player->position().z, 3.f);
}

TEST_F(Character, SlopesUpToTheLimit) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case c : {Case{30.f, true}, Case{60.f, false}}) {
        SCOPED_TRACE(c.degrees);
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& ground = local.create_object("Floor");
        ground.set_position({0.f, -0.5f, 0.f});
        ground.add_component<BoxCollider>()->size = {20.f, 1.f, 40.f};
        // A ramp rising along +z from z = 2.
        const float a = glm::radians(c.degrees);
        GameObject& ramp = local.create_object("Ramp");
        ramp.set_euler_angles({-c.degrees, 0.f, 0.f});
        // Places the centre so that the lower edge of the ramp's top lies at y = 0, z = 2 for any
        // angle: half the length (5) along the slope and half the thickness (0.5) back into it.
        // For 30 degrees the centre is at y = 2.07, z = 6.58.
        ramp.set_position(vec3(0.f, std::sin(a) * 5.f - std::cos(a) * 0.5f, 2.f + std::cos(a) * 5.f + std::sin(a) * 0.5f));
        ramp.add_component<BoxCollider>()->size = {20.f, 1.f, 10.f};
        GameObject& p = local.create_object("Player");
        p.set_position({0.f, 1.1f, 0.f});
        auto* ctl = p.add_component<CharacterController>();
        for (int i = 0; i < 200; ++i) {
            local.step(0.02f);
            ctl->simple_move({0.f, 0.f, 2.f});
        }
        if (c.climbs) EXPECT_GT(p.position().y - 1.f, 1.f);
        else EXPECT_LT(p.position().y - 1.f, 0.5f);
    }
}

TEST_F(Character, WalksOffALedgeAndFalls) {
    floor(-3.f);
    box("Ledge", {0.f, -0.5f, 0.f}, {4.f, 1.f, 4.f}); // top at 0, edge at z = 2
    spawn({0.f, 0.05f, 0.f});
    walk({0.f, 0.f, 2.f}, 20);
    EXPECT_TRUE(cc->isGrounded);
    EXPECT_NEAR(feet(), cc->skinWidth, 0.02f);
    bool airborne = false;
    // Checked frame by frame, since the character has landed again by the end and the fall would
    // go unseen.
    for (int i = 0; i < 100; ++i) {
        walk({0.f, 0.f, 2.f}, 1);
        airborne = airborne || !cc->isGrounded;
    }
    EXPECT_TRUE(airborne);
    EXPECT_TRUE(cc->isGrounded);
    EXPECT_NEAR(feet(), -3.f + cc->skinWidth, 0.03f);
    EXPECT_GT(player->position().z, 2.5f);
}

TEST_F(Character, PushesNothingAndKinematicBlocks) {
    floor();
    GameObject& crate = box("Crate", {0.f, 0.5f, 2.f}, vec3(1.f));
    body(crate);
    GameObject& gate = box("Gate", {0.f, 1.f, 5.f}, {4.f, 2.f, 0.5f});
    body(gate).isKinematic = true;
    // Lets the crate come to rest first, so that a later change of its position can only come from
    // the walk.
    steps(20);
    const vec3 crate_at = crate.position();
    spawn({0.f, 0.05f, 0.f});
    walk({0.f, 0.f, 2.f}, 150);
    EXPECT_LT(glm::distance(crate.position(), crate_at), 0.01f) << "walked through the crate without moving it";
    // The near face of the gate is at 5 - 0.25 = 4.75 and the radius takes off another 0.5, so the
    // centre stays at 4.25 or less; an open way would lead to z = 6.
    EXPECT_LT(player->position().z, 5.f - 0.25f - 0.5f + 0.01f) << "the kinematic gate stops it";
    EXPECT_NEAR(gate.position().z, 5.f, 1e-6f);
}

TEST_F(Character, MoveIsDisplacementAndJumpCanLeaveTheGround) {
    floor();
    spawn({0.f, 0.05f, 0.f});
    walk(vec3(0.f), 10);
    ASSERT_TRUE(cc->isGrounded);
    // As a real velocity, 30 m/s upward would lift the character 3 m in these five frames.
    walk({0.f, 30.f, 0.f}, 5);
    EXPECT_TRUE(cc->isGrounded) << "simple_move ignores the vertical part";
    EXPECT_NEAR(feet(), 0.05f, 0.01f);
    // Lifted by code, as the player controller's jump does.
    player->translate({0.f, 0.1f, 0.f});
    walk(vec3(0.f), 1);
    EXPECT_FALSE(cc->isGrounded) << "no snapping back down";
    walk(vec3(0.f), 30);
    EXPECT_TRUE(cc->isGrounded);
    const float y = player->position().y;
    // Gives the following move a frame time of 0.02 s, from which its velocity is worked out: 1 m
    // / 0.02 s = 50 m/s. The height gained is exactly 0.5 m, as move adds no fall of its own.
    e.step(0.02f);
    cc->move({1.f, 0.5f, 0.f});
    EXPECT_NEAR(player->position().x, 1.f, 1e-3f);
    EXPECT_NEAR(player->position().y, y + 0.5f, 1e-3f);
    EXPECT_FALSE(cc->isGrounded);
    EXPECT_NEAR(cc->velocity.x, 50.f, 0.1f);
}

TEST_F(Character, RaysHitItButNotFromInside) {
    spawn({0.f, 0.f, 0.f});
    RaycastHit hit;
    // No step has run since the spawn, so a new character must be visible to rays at once. The
    // side of the capsule is at z = -0.5, hence 4.5 m from the start of the ray.
    ASSERT_TRUE(raycast(e, {0.f, 1.f, -5.f}, vec3_forward, hit));
    EXPECT_EQ(hit.collider, cc);
    EXPECT_EQ(hit.body_object, player);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The ray starts at 1.6 m, inside the upper cap that spans 1.5 to 2 m.
    EXPECT_FALSE(raycast(e, {0.f, 1.6f, 0.f}, vec3_forward, hit)) << "the player's own eye ray";
}

} // namespace
} // namespace physics_test
