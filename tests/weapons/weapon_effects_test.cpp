/*
 * Checks the small effects around a weapon one at a time: the muzzle flash, the laser dot, the
 * hand's grip on the weapon, the thrown blood pieces and the pose of the held model. The tests
 * build their few objects in code, set the component's fields directly and step the engine by
 * hand. Several effects move or destroy objects while frames run, so the tests compare positions
 * after a known number of frames and hold a Ref where an object may vanish.
 */
#include <gtest/gtest.h>

#include "effects/spawn_blood.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "player/IK.h"
#include "weapons/laser_script.h"
#include "weapons/muzzle_flash.h"

namespace {

struct Effects : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    void frames(int n) { e.run_frames(n, 0.02f); }

    // Builds a flash at scale 1, so the expected sizes can be read as 1 plus or minus steps. The
    // origin may be null, in which case the flash has nothing to follow. The returned reference is
    // good only until the flash removes its own object.
    muzzle_flash& flash(float inc, float dec, float step_inc, float step_dec, engine::GameObject* origin) {
        engine::GameObject& o = e.create_object("Flash");
        o.set_local_scale(engine::vec3{1.f});
        auto* f = o.add_component<muzzle_flash>();
        f->increase_time = inc, f->decrease_time = dec;
        f->step_size_increase = step_inc, f->step_size_decrease = step_dec;
        f->origin = origin;
        return *f;
    }
};

// The budgets are used up by the step sizes and not by seconds: 0.2 of growth lasts two frames at
// 0.1 each, although two frames are only 0.04 s. The scale goes 1.1, 1.2, then back to 1.1 as the
// shrink begins, and the object is gone within three more frames.
TEST_F(Effects, FlashGrowsThenShrinksFromItsStartScaleThenGoes) {
    engine::GameObject& muzzle = e.create_object("Muzzle");
    muzzle.set_position({1.f, 2.f, 3.f});
    muzzle_flash& f = flash(0.2f, 0.3f, 0.1f, 0.1f, &muzzle);
    // Held as a Ref because the flash destroys its object during the test, and only a Ref can then
    // be compared with null.
    engine::Ref<engine::GameObject> obj = f.game_object();
    frames(1);
    EXPECT_FLOAT_EQ(obj->local_scale().x, 1.1f);
    EXPECT_EQ(obj->position(), muzzle.position());
    muzzle.set_position({0.f, 5.f, 0.f});
    frames(1);
    EXPECT_FLOAT_EQ(obj->local_scale().x, 1.2f);
    EXPECT_EQ(obj->position(), muzzle.position()); // follows the muzzle
    // Growth is found finished in frame 3 (budget about 0): the shrink starts
    // from the stored start scale + one shrink step.
    frames(1);
    ASSERT_TRUE(obj != nullptr);
    EXPECT_NEAR(obj->local_scale().x, 1.1f, 1e-5f);
    frames(3);
    EXPECT_TRUE(obj == nullptr);
}

TEST_F(Effects, FlashWithoutBudgetsEndsAtOnce) {
    // The growth budget of 0.3 does not help here: with nothing to shrink, the flash goes before
    // it has grown for long.
    engine::Ref<engine::GameObject> none = flash(0.3f, 0.f, 0.1f, 0.1f, nullptr).game_object();
    engine::Ref<engine::GameObject> no_growth = flash(0.f, 0.1f, 0.1f, 0.1f, nullptr).game_object();
    frames(1);
    EXPECT_TRUE(none == nullptr);          // shrink budget exactly 0: first frame
    EXPECT_TRUE(no_growth == nullptr);     // shrank in its first frame, budget spent
}

// The near wall is 1 deep and centred at z = 10, so its front is at 9.5. The second wall stands
// straight behind it and would put the dot at 19.5 if the nearest hit were not the one used.
TEST_F(Effects, LaserDotSitsOnTheFirstSurfaceAndStaysWhenAimedAtTheSky) {
    engine::GameObject& wall = e.create_object("Wall");
    wall.set_position({0.f, 0.f, 10.f});
    wall.add_component<engine::BoxCollider>()->size = {4.f, 4.f, 1.f};
    engine::GameObject& far_wall = e.create_object("FarWall");
    far_wall.set_position({0.f, 0.f, 20.f});
    far_wall.add_component<engine::BoxCollider>()->size = {4.f, 4.f, 1.f};
    engine::GameObject& emitter = e.create_object("Emitter");
    engine::GameObject& dot = e.create_object("Dot");
    engine::GameObject& beam = e.create_object("Beam");
    auto* l = emitter.add_component<laser_script>();
    l->point = dot, l->originShooting = emitter, l->start_laser = beam;
    frames(2);
    EXPECT_NEAR(dot.position().z, 9.5f, 1e-3f);
    EXPECT_NEAR(beam.position().z, 9.5f, 1e-3f);
    EXPECT_NEAR(dot.forward().z, -1.f, 1e-4f); // along the normal, out of the wall
    // At 80 degrees the ray is more than 50 units up when it passes the first wall, which reaches
    // only 2 above the axis. Nothing is hit, and the dot must keep its last place.
    emitter.set_euler_angles({-80.f, 0.f, 0.f}); // up at the sky
    frames(2);
    EXPECT_NEAR(dot.position().z, 9.5f, 1e-3f);
}

TEST_F(Effects, HandIkFollowsTheGripOnlyWhileActive) {
    engine::GameObject& body = e.create_object("Body");
    auto* a = body.add_component<engine::Animator>();
    a->ikPass = true;
    engine::GameObject& grip = e.create_object("Grip");
    grip.set_position({0.f, 1.f, 0.5f});
    auto* ik = body.add_component<IK>();
    ik->ikActive = true;
    ik->leftHandObj = grip;
    frames(1);
    EXPECT_FLOAT_EQ(a->ik_position_weight(engine::AvatarIKGoal::LeftHand), 1.f);
    EXPECT_EQ(a->ik_position(engine::AvatarIKGoal::LeftHand), grip.position());
    ik->ikActive = false;
    // Set to 1 by hand so that the 0 expected below can only come from the component clearing it
    // while inactive.
    a->set_look_at_weight(1.f);
    frames(1);
    EXPECT_FLOAT_EQ(a->ik_position_weight(engine::AvatarIKGoal::LeftHand), 0.f);
    EXPECT_FLOAT_EQ(a->ik_rotation_weight(engine::AvatarIKGoal::LeftHand), 0.f);
    EXPECT_FLOAT_EQ(a->look_at_weight(), 0.f);
}

// With an angle of 0 there is no spread, so the velocity must lie purely along the spawner's
// forward, here +x. Any share of the spawner's position in the throw would show up in y, since the
// spawner stands at height 10.
TEST_F(Effects, BloodPiecesThrownStraightAlongTheSpawnerWithoutAngle) {
    engine::GameObject& spawner = e.create_object("Spawner");
    spawner.set_position({50.f, 10.f, 0.f}); // far from the origin: the throw must not depend on it
    spawner.set_euler_angles({0.f, 90.f, 0.f}); // forward is +x
    auto* s = spawner.add_component<spawn_blood>();
    s->angle = 0.f;
    s->power = 2.f;
    for (int i = 0; i < 1; ++i) { // one: pieces thrown together knock each other
        engine::GameObject& piece = e.create_object("Piece " + std::to_string(i), &spawner);
        piece.add_component<engine::BoxCollider>()->size = engine::vec3{0.05f};
        // Gravity would add a downward speed within the frame and spoil the check on v.y.
        piece.add_component<engine::Rigidbody>()->useGravity = false;
        // Pieces wait switched off; the spawn call is expected to switch them on.
        piece.set_active(false);
        s->blood_boxes.push_back(piece);
    }
    frames(1);
    s->blood_spawining();
    frames(1);
    for (const auto& p : s->blood_boxes) {
        EXPECT_TRUE(p->active_self());
        const engine::vec3 v = p->get_component<engine::Rigidbody>()->velocity;
        EXPECT_GT(v.x, 0.f);
        EXPECT_NEAR(v.y, 0.f, 1e-4f);
        EXPECT_NEAR(v.z, 0.f, 1e-4f);
        EXPECT_NEAR(p->position().y, 10.f, 0.06f); // left from the spawner
    }
}

} // namespace

#include "weapons/weapon_pose.h"

namespace {

TEST_F(Effects, WeaponPoseEasesToTheStateAndBackToRest) {
    engine::GameObject& body = e.create_object("Body");
    auto* a = body.add_component<engine::Animator>();
    a->parameters = {"axe: int"};
    a->rebuild();
    engine::GameObject& gun = e.create_object("Gun");
    gun.set_local_position({0.3f, -0.3f, 0.5f});
    auto* p = gun.add_component<weapon_pose>();
    p->animator = *a;
    p->parameter = "axe";
    p->model = gun;
    // The three lists belong together by index: the first rotation and the first offset apply
    // while the parameter equals the first value.
    p->values = {3};
    p->rotations = {{60.f, 0.f, 0.f}};
    p->offsets = {{0.f, -0.1f, 0.f}};
    // Runs once at the resting pose before the parameter changes, so the model starts from rest.
    frames(1);
    a->set_integer("axe", 3);
    frames(30);
    EXPECT_NEAR(gun.local_position().y, -0.4f, 1e-3f);
    EXPECT_NEAR(gun.local_euler_angles().x, 60.f, 0.1f);
    a->set_integer("axe", 1); // no entry: rest
    frames(30);
    EXPECT_NEAR(gun.local_position().y, -0.3f, 1e-3f);
    // Forward along +z means that the tilt is gone as well; at 60 degrees of pitch z would be only
    // 0.5.
    EXPECT_NEAR(gun.forward().z, 1.f, 1e-4f);
}

} // namespace
