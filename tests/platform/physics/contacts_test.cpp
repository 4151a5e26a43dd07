#include "physics_fixture.h"

#include <algorithm>

namespace physics_test {
namespace {

using Contacts = PhysicsScene;

TEST_F(Contacts, RestingPairReportsOnceToBothSides) {
    GameObject& ground = floor();
    auto* ground_probe = ground.add_component<ContactProbe>();
    GameObject& crate = box("Crate", {0.f, 2.f, 0.f}, vec3(1.f));
    body(crate);
    auto* crate_probe = crate.add_component<ContactProbe>();
    steps(300); // falls, lands, settles and sleeps
    ASSERT_EQ(crate_probe->count("collision"), 1);
    EXPECT_EQ(ground_probe->count("collision"), 1);
    EXPECT_EQ(crate_probe->seen[0].other, "Floor");
    EXPECT_EQ(ground_probe->seen[0].other, "Crate");
    const Collision& c = crate_probe->seen[0].collision;
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.collider, ground.get_component<BoxCollider>());
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_GT(c.contacts[0].normal.y, 0.9f) << "the floor's normal, toward the crate";
    EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.05f);
    EXPECT_GT(c.relative_velocity.y, 4.f) << "the floor comes at the crate at the impact speed";
    const Collision& g = ground_probe->seen[0].collision;
    EXPECT_EQ(g.rigidbody, crate.get_component<Rigidbody>());
    EXPECT_LT(g.contacts[0].normal.y, -0.9f);
    const auto lines = recorded();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "collision Crate Floor"), 1);
}

// Hovering just above the floor is not touching it, though the contact
// points are already kept; lowered onto it the pair begins once and resting
// there does not begin it again.
TEST_F(Contacts, BeginsOnTouchingNotOnNearing) {
    for (float gap : {0.02f, 0.01f, 0.002f}) {
        SCOPED_TRACE(gap);
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& ground = local.create_object("Floor");
        ground.set_position({0.f, -0.5f, 0.f});
        ground.add_component<BoxCollider>()->size = {40.f, 1.f, 40.f};
        GameObject& ball = local.create_object("Ball");
        ball.set_position({0.f, 0.5f + gap, 0.f});
        ball.add_component<SphereCollider>()->radius = 0.5f;
        ball.add_component<Rigidbody>()->isKinematic = true;
        auto* probe = ball.add_component<ContactProbe>();
        local.run_frames(10, 0.02f);
        EXPECT_EQ(probe->count("collision"), 0) << "held above the floor";
        ball.set_position({0.f, 0.495f, 0.f});
        local.run_frames(1, 0.02f);
        EXPECT_EQ(probe->count("collision"), 1) << "lowered into contact";
        local.run_frames(50, 0.02f);
        EXPECT_EQ(probe->count("collision"), 1) << "resting";
    }
}

TEST_F(Contacts, PairThatSeparatesReportsAgain) {
    floor();
    GameObject& ball = sphere("Ball", {0.f, 0.5f, 0.f}, 0.5f);
    Rigidbody& rb = body(ball);
    auto* probe = ball.add_component<ContactProbe>();
    steps(10);
    ASSERT_EQ(probe->count("collision"), 1);
    rb.velocity = {0.f, 6.f, 0.f};
    steps(100);
    EXPECT_EQ(probe->count("collision"), 2);
}

// Colliders of one body, and pairs of static geometry, never report.
TEST_F(Contacts, OwnPartsAndStaticPairsAreQuiet) {
    GameObject& a = box("A", vec3(0.f), vec3(1.f));
    auto* pa = a.add_component<ContactProbe>();
    GameObject& b = box("B", {0.5f, 0.f, 0.f}, vec3(1.f)); // overlaps A, both static
    auto* pb = b.add_component<ContactProbe>();
    GameObject& cart = box("Cart", {10.f, 0.f, 0.f}, vec3(1.f));
    body(cart).isKinematic = true;
    GameObject& wheel = box("Wheel", {10.f, 0.f, 0.f}, vec3(0.5f), &cart); // inside its own body
    wheel.get_component<BoxCollider>()->isTrigger = true;
    auto* pw = wheel.add_component<ContactProbe>();
    steps(10);
    EXPECT_TRUE(pa->seen.empty());
    EXPECT_TRUE(pb->seen.empty());
    EXPECT_TRUE(pw->seen.empty());
}

TEST_F(Contacts, KinematicOrMovedStaticColliderAgainstStaticReports) {
    // The melee case: a bodiless collider carried by the player touches a
    // kinematic body part.
    GameObject& bone = box("Bone", {0.f, 1.f, 3.f}, vec3(0.5f));
    body(bone).isKinematic = true;
    auto* bone_probe = bone.add_component<ContactProbe>();
    GameObject& blade = box("Blade", {0.f, 1.f, 0.f}, {0.1f, 0.1f, 0.6f});
    auto* blade_probe = blade.add_component<ContactProbe>();
    steps(2);
    EXPECT_TRUE(blade_probe->seen.empty());
    blade.set_position({0.f, 1.f, 2.6f});
    steps(2);
    ASSERT_EQ(blade_probe->count("collision"), 1);
    EXPECT_EQ(blade_probe->seen[0].collision.rigidbody, bone.get_component<Rigidbody>());
    EXPECT_EQ(bone_probe->count("collision"), 1);
}

TEST_F(Contacts, TriggerEnterOncePerPairAndNothingIsStopped) {
    GameObject& zone = box("Zone", {0.f, 2.f, 0.f}, {4.f, 1.f, 4.f});
    zone.get_component<BoxCollider>()->isTrigger = true;
    auto* zone_probe = zone.add_component<ContactProbe>();
    GameObject& wall = box("Wall", {0.f, 2.f, 2.f}, {1.f, 1.f, 1.f}); // static, inside the zone
    (void)wall;
    GameObject& ball = sphere("Ball", {0.f, 4.f, 0.f}, 0.25f);
    body(ball);
    auto* ball_probe = ball.add_component<ContactProbe>();
    steps(60);
    ASSERT_EQ(zone_probe->count("trigger"), 1) << "the ball, not the static wall";
    EXPECT_EQ(zone_probe->seen[0].other, "Ball");
    EXPECT_EQ(ball_probe->count("trigger"), 1);
    EXPECT_EQ(ball_probe->seen[0].other, "Zone");
    EXPECT_EQ(zone_probe->count("collision") + ball_probe->count("collision"), 0);
    EXPECT_LT(ball.position().y, 0.f) << "falls through the trigger";
    const auto lines = recorded();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "trigger Zone Ball"), 1);
}

TEST_F(Contacts, CharacterSetsOffTriggers) {
    floor();
    GameObject& pickup = box("Pickup", {0.f, 0.5f, 3.f}, vec3(1.f));
    pickup.get_component<BoxCollider>()->isTrigger = true;
    auto* probe = pickup.add_component<ContactProbe>();
    GameObject& player = e.create_object("Player");
    player.set_position({0.f, 1.1f, 0.f});
    auto* cc = player.add_component<CharacterController>();
    auto* player_probe = player.add_component<ContactProbe>();
    for (int i = 0; i < 100; ++i) {
        cc->simple_move({0.f, 0.f, 2.f});
        steps(1);
    }
    EXPECT_GT(player.position().z, 3.f) << "walks through the trigger";
    ASSERT_EQ(probe->count("trigger"), 1);
    EXPECT_EQ(probe->seen[0].other, "Player");
    EXPECT_EQ(player_probe->count("trigger"), 1);
}

// Hooks that destroy either side at once: the rest of that event and later
// events naming the destroyed object are skipped; nothing dangles.
TEST_F(Contacts, DestroyingInsideTheHookIsSafe) {
    std::vector<std::string> journal;
    floor();
    GameObject& target = box("Target", {0.f, 1.f, 0.f}, vec3(1.f));
    body(target).isKinematic = true;
    for (int i = 0; i < 2; ++i) {
        auto* p = target.add_component<ContactProbe>();
        p->journal = &journal;
        p->destroy_self_now = true;
    }
    for (int i = 0; i < 3; ++i) {
        GameObject& shell = sphere("Shell", {-0.3f + 0.3f * static_cast<float>(i), 2.f, 0.f}, 0.1f);
        body(shell);
        auto* p = shell.add_component<ContactProbe>();
        p->journal = &journal;
        p->destroy_when_touching = "Target";
    }
    steps(100);
    EXPECT_EQ(e.find("Target"), nullptr);
    const auto with_target =
        std::count_if(journal.begin(), journal.end(), [](const std::string& l) { return l.find("Target") != std::string::npos; });
    EXPECT_EQ(with_target, 1) << "three shells land on it in one step; the first hook destroys it";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Shell collision Floor"), 3) << "then they fall on";
    EXPECT_EQ(world().body_count(), 3u);
    EXPECT_EQ(world().collider_count(), 4u);
}

TEST_F(Contacts, DisabledFloorLetsTheBodyFall) {
    GameObject& ground = floor();
    GameObject& crate = box("Crate", {0.f, 0.5f, 0.f}, vec3(1.f));
    body(crate);
    steps(100);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
    ground.get_component<BoxCollider>()->set_enabled(false);
    steps(30);
    EXPECT_LT(crate.position().y, -0.5f) << "a sleeping body wakes when its support goes";
}

} // namespace
} // namespace physics_test
