/*
 * Checks when a touching pair is reported to the components on its two objects, and when it must
 * stay quiet. The tests attach a ContactProbe to one or both sides, advance the simulation and
 * read what the probe noted: the kind of event, the other object's name and the collision data.
 * The expected rule is one report when touching begins, none while it lasts and a new one after
 * the pair has parted. Probe counts are never reset here, so each expected number is a total since
 * the probe was added.
 */
#include "physics_fixture.h"

#include <algorithm>
#include <functional>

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
    // A Collision describes the other side, so the crate sees the floor's collider and no body,
    // while the floor's report below names the crate's Rigidbody.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.collider, ground.get_component<BoxCollider>());
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_GT(c.contacts[0].normal.y, 0.9f) << "the floor's normal, toward the crate";
    EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.05f);
    // The crate drops 1.5 units, from a centre at 2 to one at 0.5, which at 9.81 gives about 5.4
    // on impact. The sign is positive because the value is the floor's velocity as seen from the
    // crate.
    EXPECT_GT(c.relative_velocity.y, 4.f) << "the floor comes at the crate at the impact speed";
    const Collision& g = ground_probe->seen[0].collision;
    EXPECT_EQ(g.rigidbody, crate.get_component<Rigidbody>());
    // Each side gets the normal pointing toward itself, so the floor's copy is the crate's turned
    // around.
    EXPECT_LT(g.contacts[0].normal.y, -0.9f);
    const auto lines = recorded();
    // Both hooks ran, yet the record holds a single line for the pair.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "collision Crate Floor"), 1);
}

// Hovering just above the floor is not touching it, though the contact
// points are already kept; lowered onto it the pair begins once and resting
// there does not begin it again.
TEST_F(Contacts, BeginsOnTouchingNotOnNearing) {
    // The gaps shrink toward contact; at 0.002 the ball is almost down and must still count as not
    // touching.
    for (float gap : {0.02f, 0.01f, 0.002f}) {
        SCOPED_TRACE(gap);
        // Each gap gets its own engine, so no contact state carries over from the one before.
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& ground = local.create_object("Floor");
        ground.set_position({0.f, -0.5f, 0.f});
        ground.add_component<BoxCollider>()->size = {40.f, 1.f, 40.f};
        GameObject& ball = local.create_object("Ball");
        ball.set_position({0.f, 0.5f + gap, 0.f});
        ball.add_component<SphereCollider>()->radius = 0.5f;
        // Kinematic, so gravity cannot close the gap and only set_position moves the ball.
        ball.add_component<Rigidbody>()->isKinematic = true;
        auto* probe = ball.add_component<ContactProbe>();
        local.run_frames(10, 0.02f);
        EXPECT_EQ(probe->count("collision"), 0) << "held above the floor";
        // With a radius of 0.5 the ball's lowest point is now at -0.005, slightly inside the
        // floor, whose top is at 0.
        ball.set_position({0.f, 0.495f, 0.f});
        local.run_frames(1, 0.02f);
        EXPECT_EQ(probe->count("collision"), 1) << "lowered into contact";
        local.run_frames(50, 0.02f);
        EXPECT_EQ(probe->count("collision"), 1) << "resting";
    }
}

TEST_F(Contacts, PairThatSeparatesReportsAgain) {
    floor();
    // The centre is one radius above the floor, so the ball starts out touching and the first
    // report comes without a fall.
    GameObject& ball = sphere("Ball", {0.f, 0.5f, 0.f}, 0.5f);
    Rigidbody& rb = body(ball);
    auto* probe = ball.add_component<ContactProbe>();
    steps(10);
    ASSERT_EQ(probe->count("collision"), 1);
    // At 9.81 a launch speed of 6 lifts the ball about 36 / 19.62 = 1.8 units, well clear of the
    // floor, before it lands for the second report.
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
    // Even a trigger must not report against its own body; the wheel has no Rigidbody, so it
    // belongs to the cart.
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
    // Steps once apart first, so that the later report can only come from the move.
    steps(2);
    EXPECT_TRUE(blade_probe->seen.empty());
    // The blade is 0.6 long, so it now reaches z = 2.9, while the bone begins at 2.75: they
    // overlap by 0.15.
    blade.set_position({0.f, 1.f, 2.6f});
    steps(2);
    ASSERT_EQ(blade_probe->count("collision"), 1);
    // The blade has no body of its own, yet its report still carries the bone's.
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
    // A trigger pair must not also count as a collision, on either side.
    EXPECT_EQ(zone_probe->count("collision") + ball_probe->count("collision"), 0);
    // There is no floor in this test, so only the zone could have held the ball up.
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
    // The player has neither a Rigidbody nor a separate collider, so the controller alone has to
    // set off the trigger.
    auto* cc = player.add_component<CharacterController>();
    auto* player_probe = player.add_component<ContactProbe>();
    for (int i = 0; i < 100; ++i) {
        // The character moves only when told to, so a move is requested before each step.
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
    // Two probes on the same object: the first to be called destroys it, and the second must then
    // no longer get the event.
    for (int i = 0; i < 2; ++i) {
        auto* p = target.add_component<ContactProbe>();
        // The journal lives outside the objects, because a probe's own notes are lost when its
        // object is destroyed.
        p->journal = &journal;
        p->destroy_self_now = true;
    }
    for (int i = 0; i < 3; ++i) {
        // The shells sit at x = -0.3, 0 and 0.3 and are 0.2 wide, so they do not touch each other.
        // Their equal height makes them reach the target together.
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
    // Three shells and the floor; the target's collider has left the world along with its body.
    EXPECT_EQ(world().collider_count(), 4u);
}

TEST_F(Contacts, DisabledFloorLetsTheBodyFall) {
    GameObject& ground = floor();
    GameObject& crate = box("Crate", {0.f, 0.5f, 0.f}, vec3(1.f));
    body(crate);
    // Gives the crate time to settle and fall asleep, since a body still awake would drop anyway
    // and prove nothing.
    steps(100);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.03f);
    // Only the collider is switched off; the floor object itself stays in the scene.
    ground.get_component<BoxCollider>()->set_enabled(false);
    steps(30);
    EXPECT_LT(crate.position().y, -0.5f) << "a sleeping body wakes when its support goes";
}

} // namespace
} // namespace physics_test

namespace physics_test {
namespace {

// A world where everything has gone to sleep skips its step; whatever
// touches it afterwards still wakes the crate, from the next step on.
TEST_F(Contacts, ASleepingWorldWakesForWhatTouchesIt) {
    // The function touch disturbs a settled world, and woke decides afterwards, from the crate's
    // position or its probe, whether the crate noticed.
    struct Case {
        const char* what;
        std::function<void(PhysicsScene&, GameObject& crate)> touch;
        std::function<bool(GameObject& crate, const ContactProbe& probe)> woke;
    };
    // The limit of 0.1 is well above the 0.03 allowed for a crate at rest, so settling cannot pass
    // for waking.
    const auto moved_off = [](GameObject& crate, const ContactProbe&) {
        return glm::length(crate.position() - vec3(0.f, 0.5f, 0.f)) > 0.1f;
    };
    const std::vector<Case> cases = {
        {"a ball dropped on it",
         [](PhysicsScene& s, GameObject&) { s.body(s.sphere("Ball", {0.f, 2.f, 0.f}, 0.3f)); },
         [](GameObject&, const ContactProbe& p) {
             return std::any_of(p.seen.begin(), p.seen.end(), [](const auto& x) { return x.other == "Ball"; });
         }},
        {"a kinematic paddle moved into it",
         [](PhysicsScene& s, GameObject&) {
             GameObject& paddle = s.box("Paddle", {-2.f, 0.5f, 0.f}, vec3(1.f));
             s.body(paddle).isKinematic = true;
             // 25 moves of 0.04 carry the paddle 1 unit, from x = -2 to x = -1, which takes its
             // right face from -1.5 to the crate's left face at -0.5.
             for (int i = 0; i < 25; ++i) {
                 paddle.translate({0.04f, 0.f, 0.f});
                 s.steps(1);
             }
         },
         moved_off},
        {"its velocity set", [](PhysicsScene&, GameObject& c) { c.get_component<Rigidbody>()->velocity = {2.f, 0.f, 0.f}; },
         moved_off},
        {"a push", [](PhysicsScene&, GameObject& c) {
             c.get_component<Rigidbody>()->add_force({0.f, 0.f, 3.f}, ForceMode::VelocityChange);
         }, moved_off},
        {"its box grown", [](PhysicsScene&, GameObject& c) { c.get_component<BoxCollider>()->size = vec3(2.f); },
         [](GameObject& c, const ContactProbe&) { return c.position().y > 0.9f; }},
        {"gravity turned upward", [](PhysicsScene& s, GameObject&) { s.world().gravity = {0.f, 9.81f, 0.f}; },
         moved_off},
        {"a trigger moved over it",
         [](PhysicsScene& s, GameObject&) { s.e.find("Zone")->set_position({0.f, 0.5f, 0.f}); },
         [](GameObject&, const ContactProbe& p) { return p.count("trigger") == 1; }},
    };
    // The fixture is a gtest class with a pure virtual TestBody, so it needs this empty override
    // before a test can create one itself. Such a world is set up by its constructor alone, as
    // gtest does not call SetUp on it.
    struct World : PhysicsScene {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so one disturbance cannot wake or shift the crate of the
        // next.
        World s;
        s.floor();
        GameObject& crate = s.box("Crate", {0.f, 0.5f, 0.f}, vec3(1.f));
        s.body(crate);
        auto* probe = crate.add_component<ContactProbe>();
        s.box("Zone", {0.f, 0.5f, 6.f}, vec3(1.f)).get_component<BoxCollider>()->isTrigger = true;
        s.steps(300); // settled and asleep
        // Landing on the floor may already have been noted, so the quiet check compares with this
        // number rather than with zero.
        const std::size_t seen = probe->seen.size();
        ASSERT_NEAR(crate.position().y, 0.5f, 0.03f);
        // These steps show that the crate stays put when left alone, so a change after touch is
        // due to touch.
        s.steps(5);
        EXPECT_NEAR(glm::length(crate.position() - vec3(0.f, 0.5f, 0.f)), 0.f, 0.03f) << "still asleep";
        EXPECT_EQ(probe->seen.size(), seen);
        c.touch(s, crate);
        s.steps(30);
        EXPECT_TRUE(c.woke(crate, *probe));
    }
}

} // namespace
} // namespace physics_test
