/*
 * Plays whole monsters through hunting, damage, death, burning, voice lines, spawning and reuse
 * from a pool. A typical test loads an arena, steps it so the components start, then acts on a
 * part or a target and reads fields, Animator integers and scene objects. Health and the death
 * flag change within the call, while the removal of components is mostly checked a step later.
 * Step counts are chosen to land just before or after a timed event, so changing one can change
 * what a test proves.
 */
#include <glm/geometric.hpp>

#include "effects/find_destory_able_props.h"
#include "effects/timer_destroy.h"
#include "enemies/bunny_spawn.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "tests/enemies/bunny_fixture.h"

namespace {

using bunny_test::arena_json;
using bunny_test::bunny_json;
using bunny_test::BunnyScene;

// P1 is 6 m from the monster and P2 is 9 m, so P1 must come first in the list.
TEST_F(BunnyScene, HuntsTheNearestActiveTargetAndRechoosesOnRefresh) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 100)));
    frames(1);
    EXPECT_EQ(e.find("props_active")->get_component<find_destory_able_props>()->objs_7.at(0).get(),
              e.find_path("Bunny/Head"));
    EXPECT_TRUE(bunny().Target_list.empty()); // nothing before the first refresh
    frames(6);
    ASSERT_FALSE(bunny().Target_list.empty());
    EXPECT_EQ(bunny().Target_list[0].get(), e.find("P1"));
    EXPECT_TRUE(bunny().in_walk);
    EXPECT_EQ(param("legs"), 1);
    // With the 7 steps before, this makes 1.34 s. At speed 2 that is at most 2.68 m, so the
    // monster is past x = 1 but still well short of P1 at 6 when P1 is switched off.
    frames(60);
    const engine::vec3 at = e.find("Bunny")->position();
    EXPECT_GT(at.x, 1.f); // on its way to P1
    // P1 switched off: the next refresh turns to P2.
    e.find("P1")->set_active(false);
    frames(6);
    // An inactive target leaves the list altogether; it is not just sorted last.
    ASSERT_EQ(bunny().Target_list.size(), 1u);
    EXPECT_EQ(bunny().Target_list[0].get(), e.find_path("P2"));
    // P2 moved next to it: it stops and attacks.
    e.find("P2")->set_position(e.find("Bunny")->position() + engine::vec3{1.f, 0.f, 0.f});
    frames(6);
    // P2 now stands 1 m away, inside the hit_range of 1.5. Stopping shows in three places: the
    // walk flag, the agent's speed and the legs parameter.
    EXPECT_FALSE(bunny().in_walk);
    EXPECT_EQ(e.find("Bunny")->get_component<engine::NavMeshAgent>()->speed, 0.f);
    EXPECT_EQ(param("corp"), 2);
    EXPECT_EQ(param("legs"), 0);
}

// The registry lists P2 first while the scene lists P1 first, so the result shows which order
// breaks the tie. Both are moved to 5 m before the first step, so no refresh sees unequal
// distances.
TEST_F(BunnyScene, EqualDistancesKeepRegistryOrder) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 100), R"(["P2", "P1"])"));
    e.find("P1")->set_position({5, 0, 0});
    e.find("P2")->set_position({-5, 0, 0});
    frames(7);
    ASSERT_EQ(bunny().Target_list.size(), 2u);
    EXPECT_EQ(bunny().Target_list[0].get(), e.find("P2"));
}

TEST_F(BunnyScene, HealthExactlyZeroStallsAndBelowZeroKills) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 100)));
    frames(7);
    // 4 x 25 takes health from 100 to exactly 0, which is not yet death.
    for (int i = 0; i < 4; ++i) part("Bunny/Body").take_dmg(25);
    frames(10);
    EXPECT_EQ(bunny().health, 0);
    EXPECT_FALSE(bunny().already_died);
    // 0 - 1 = -1 is below zero, and the monster dies inside this call: the flags of both parts are
    // checked without a step between.
    part("Bunny/Body").take_dmg(1);
    EXPECT_TRUE(bunny().already_died);
    EXPECT_TRUE(part("Bunny/Body").dead);
    EXPECT_TRUE(part("Bunny/Head").dead);
    // The agent and the Animator are looked for only after this step.
    frames(1);
    engine::GameObject& b = *e.find("Bunny");
    EXPECT_EQ(b.get_component<engine::NavMeshAgent>(), nullptr);
    EXPECT_EQ(b.get_component<engine::Animator>(), nullptr);
    // No longer kinematic, the body part is now moved by physics and can fall.
    EXPECT_FALSE(e.find_path("Bunny/Body")->get_component<engine::Rigidbody>()->isKinematic);
    ASSERT_NE(b.get_component<timer_destroy>(), nullptr);
    // 1200 ticks have to be over within the 600 steps further down, so a tick here is no longer
    // than about half a step. sound_next_ticks is different: it loses one per step.
    EXPECT_EQ(b.get_component<timer_destroy>()->ticks, 1200);
    // Dead parts pass nothing on.
    part("Bunny/Body").take_dmg(50);
    EXPECT_EQ(bunny().health, -1);
    frames(600);
    EXPECT_EQ(e.find("Bunny"), nullptr); // removed 12 s after death
}

TEST_F(BunnyScene, HeadTakesDoubleAndComesOff) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 100)));
    frames(1);
    // The doubled damage is taken from two counts at once: the head's force, 30 - 30 = 0, and the
    // monster's health, 100 - 30 = 70.
    part("Bunny/Head").take_dmg(15); // 30 - 30 = 0: the head holds
    EXPECT_EQ(part("Bunny/Head").head_break_force, 0);
    EXPECT_EQ(bunny().health, 70);
    EXPECT_TRUE(e.find_path("Bunny/Skin")->active_self());
    // Doubled to 2, this puts the force at -2, below zero, so the head comes off, and health goes
    // from 70 to 68.
    part("Bunny/Head").take_dmg(1);
    EXPECT_EQ(bunny().health, 68); // the breaking hit still counts
    EXPECT_FALSE(e.find_path("Bunny/Skin")->active_self());
    EXPECT_TRUE(e.find_path("Bunny/Headless")->active_self());
    EXPECT_TRUE(e.find_path("Bunny/HeadBits")->active_self());
    EXPECT_EQ(e.find_path("Bunny/Head")->get_component<engine::BoxCollider>(), nullptr);
    // The collider is already gone at the hit, so no further shot can strike the head, but the
    // damage component is checked after a step.
    frames(1);
    EXPECT_EQ(e.find_path("Bunny/Head")->get_component<bunny_receive_dmg>(), nullptr);
    // A headless monster dies from a body hit and falls like any other.
    part("Bunny/Body").take_dmg(69);
    // 68 - 69 = -1, just enough to kill.
    EXPECT_TRUE(bunny().already_died);
    EXPECT_FALSE(e.find_path("Bunny/Body")->get_component<engine::Rigidbody>()->isKinematic);
}

TEST_F(BunnyScene, HeadShotOfFortyFiveThenBodyElevenKills) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 100)));
    frames(1);
    // Doubled to 90, this breaks the head (30 - 90 = -60) and leaves 100 - 90 = 10 health. The
    // body hit is not doubled: 10 - 11 = -1.
    part("Bunny/Head").take_dmg(45);
    EXPECT_EQ(bunny().health, 10);
    part("Bunny/Body").take_dmg(11);
    EXPECT_TRUE(bunny().already_died);
}

TEST_F(BunnyScene, HeadOfADeadMonsterCanStillBeShotOff) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 5)));
    frames(1);
    part("Bunny/Body").take_dmg(6);
    ASSERT_TRUE(bunny().already_died);
    // Doubled to 40, this beats the force of 30. The dead part still counts down its own force but
    // passes no damage on, so health stays at -1.
    part("Bunny/Head").take_dmg(20);
    EXPECT_EQ(bunny().health, -1);
    EXPECT_TRUE(e.find_path("Bunny/Headless")->active_self());
}

TEST_F(BunnyScene, BurningLosesFivePerTick) {
    struct Case {
        int health;
        bool dies;
    };
    // 12 steps over zero and 10 lands on it, the two ways a burn can end. Each pass loads the
    // scene again, so the second monster starts unburnt.
    for (Case c : {Case{12, true}, Case{10, false}}) {
        SCOPED_TRACE(c.health);
        load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", c.health)));
        frames(1);
        bunny().start_burning();
        EXPECT_TRUE(e.find_path("Bunny/Fire")->active_self());
        EXPECT_EQ(e.find_path("Bunny/Skin")->get_component<engine::MeshRenderer>()->material(0).mainTexture.name,
                  "charred");
        // 2 s are enough for the three losses that 12 health needs. If the burn went on past zero,
        // the second case would reach -5 and die.
        frames(100);
        if (c.dies) {
            EXPECT_TRUE(bunny().already_died);
            EXPECT_EQ(bunny().health, -3); // 12, 7, 2, -3
        } else {
            EXPECT_FALSE(bunny().already_died); // 10, 5, 0: stalled, burning no more
            EXPECT_EQ(bunny().health, 0);
        }
        bunny().start_burning(); // never twice
    }
}

TEST_F(BunnyScene, VoiceLineStartsWhenTheCountdownGoesNegative) {
    load(arena_json("," + bunny_json("Bunny", "[0, 0, 0]", 100)));
    frames(1);
    bunny().sound_next_ticks = 2;
    // Two steps bring the countdown from 2 to 0, which is not yet negative. The third makes it -1
    // and the line starts.
    frames(2);
    EXPECT_FALSE(bunny().in_bunny_sound);
    frames(1);
    EXPECT_TRUE(bunny().in_bunny_sound);
    EXPECT_EQ(param("mouth"), 1);
    // The carrier is looked for one step after the line has started.
    frames(1);
    ASSERT_EQ(bunny().bunny_sounds.size(), 1u);
    engine::GameObject* carrier = bunny().bunny_sounds[0].get();
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->parent(), e.find("Bunny"));
    EXPECT_EQ(carrier->get_component<timer_destroy>()->ticks, 2500);
    EXPECT_NE(param("head"), 0);
    // 254 steps are 5.08 s, just over the length of the line.
    frames(254); // 5.067 s later the line ends
    EXPECT_FALSE(bunny().in_bunny_sound);
    EXPECT_EQ(param("mouth"), 0);
    EXPECT_GE(bunny().sound_next_ticks, 190);
    EXPECT_LT(bunny().sound_next_ticks, 700);
}

// The scene is written out here because arena_json always adds props_active, the object this test
// needs to be absent.
TEST_F(BunnyScene, MissingRegistryIsOneLineAndTheMonsterStaysIdle) {
    load(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40], "walkable": true}]},
        {"name": "Registry", "tag": "targets", "components": [{"type": "targets_for_bunny"}]},)" +
         bunny_json("Bunny", "[0, 0, 0]", 100) + "]}");
    frames(30);
    int lines = 0;
    // Each matching line adds 1. A monster that complained on every step would leave many lines in
    // 30 steps, so a count of one shows that it reports once and then switches itself off.
    for (const auto& l : e.log().lines()) lines += l.find("props_active") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(bunny().enabled());
}

TEST_F(BunnyScene, SpawnerMakesOneMonsterEverySpawnTicksPlusOneSteps) {
    // A template-free spawner: the monster to copy sits inactive in the scene.
    struct Case {
        int spawn_ticks, steps, expected;
    };
    // A monster takes spawn_ticks + 1 steps. With 4 that is 5 steps each: 20 steps make 4, and
    // step 21 adds none, as the fifth is due at 25. With 0 there is one per step.
    for (Case c : {Case{0, 10, 10}, Case{4, 20, 4}, Case{4, 21, 4}}) {
        SCOPED_TRACE(c.spawn_ticks);
        load(arena_json(R"(,
            {"name": "Spawner", "components": [{"type": "bunny_spawn", "start_bunny_spawn": true,
                "killer_bunny": "Sound_Carrier", "spawn_ticks": )" +
                        std::to_string(c.spawn_ticks) + R"(, "spawn_ticks_current": )" +
                        std::to_string(c.spawn_ticks) + R"(}],
             "children": [{"name": "A", "position": [3, 0, 3]}, {"name": "B", "position": [-3, 0, -3]}]})"));
        frames(c.steps);
        int made = 0;
        // The spawner is told to copy Sound_Carrier, so the copies are counted by that name among
        // the root objects and not by a monster component.
        for (engine::GameObject* r : e.root_objects()) made += r->name() == "Sound_Carrier";
        EXPECT_EQ(made, c.expected);
    }
}

TEST_F(BunnyScene, SpawnerAtItsCapWaitsUntilOneOfItsMonstersDies) {
    // spawn_ticks 0: a monster is due every step; the cap of 2 holds the third
    // back until a death, and a fallen body no longer counts.
    load(arena_json(R"(,
        {"name": "Spawner", "components": [{"type": "bunny_spawn", "start_bunny_spawn": true,
            "killer_bunny": "Killer_Bunny", "spawn_ticks": 0, "spawn_ticks_current": 0, "max_living": 2}],
         "children": [{"name": "A", "position": [3, 0, 3]}, {"name": "B", "position": [-3, 0, -3]}]})"));
    // Each call searches the scene again. A list taken before a step would miss monsters made
    // during it.
    const auto made = [&] { return e.find_objects_of_type<killer_bunny>(); };
    const auto spawner = [&]() -> bunny_spawn& { return *e.find("Spawner")->get_component<bunny_spawn>(); };
    frames(10);
    ASSERT_EQ(made().size(), 2u);
    EXPECT_EQ(spawner().living(), 2);
    EXPECT_LT(spawner().spawn_ticks_current, 0); // run out: the next spawn is waiting
    // This leaves one living monster under a cap of 2. As the countdown has already run out, a
    // single step is enough to fill the place.
    made()[0]->dead();
    frames(1);
    EXPECT_EQ(spawner().living(), 2);
    int bodies = 0, alive = 0;
    // The condition picks which of the two counters is raised.
    for (auto* k : e.find_objects_of_type<killer_bunny>()) (k->already_died ? bodies : alive) += 1;
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(bodies, 1);
    frames(10);
    // Two living and one body. The body is still there because ten steps are only 0.2 s, far less
    // than the 12 s it lies.
    EXPECT_EQ(e.find_objects_of_type<killer_bunny>().size(), 3u); // still capped

    // Without the field (0), the old rule: one every step, no cap.
    load(arena_json(R"(,
        {"name": "Spawner", "components": [{"type": "bunny_spawn", "start_bunny_spawn": true,
            "killer_bunny": "Killer_Bunny", "spawn_ticks": 0, "spawn_ticks_current": 0}],
         "children": [{"name": "A", "position": [3, 0, 3]}]})"));
    // Ten steps give ten monsters, and the first arena's three are not among them because the load
    // replaced that scene.
    frames(10);
    EXPECT_EQ(made().size(), 10u);
}

// Death and a lost head strip components and children from the copy, so reuse has to put back each
// of them. The test wrecks a monster as thoroughly as it can, waits until the pool has it, takes
// it out again and compares it part by part.
TEST_F(BunnyScene, APooledMonsterKilledByAHeadShotComesBackWhole) {
    load(arena_json(""));
    std::string error;
    const engine::TemplateRef t = e.scenes().find_template("Killer_Bunny", error);
    ASSERT_TRUE(t) << error;
    engine::GameObject* first = e.instantiate_pooled(t, {2, 0, 2}, engine::quat_identity);
    frames(20);
    killer_bunny& k = *first->get_component<killer_bunny>();
    // A head shot takes the head off and kills; a fireball had set it burning.
    k.start_burning();
    e.find_path("Killer_Bunny/Head")->get_component<bunny_receive_dmg>()->take_dmg(500);
    ASSERT_TRUE(k.already_died);
    frames(1);
    EXPECT_EQ(first->get_component<engine::Animator>(), nullptr);
    EXPECT_EQ(first->get_component<engine::NavMeshAgent>(), nullptr);
    EXPECT_EQ(e.find_path("Killer_Bunny/Head")->get_component<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(e.find_path("Killer_Bunny/Body/Fire"), nullptr);
    frames(12 * 50 + 2); // the body goes 12 s later, back to the pool
    // The pool keeps the object instead of destroying it, which is why first can still be compared
    // below.
    EXPECT_EQ(e.pool_count(t).kept, 1u);

    engine::GameObject* again = e.instantiate_pooled(t, {-2, 0, -2}, engine::quat_identity);
    // Without this check a newly built copy would pass everything below and prove nothing about
    // reuse.
    ASSERT_EQ(again, first); // the same copy, made whole
    killer_bunny& n = *again->get_component<killer_bunny>();
    EXPECT_EQ(n.health, 100);
    EXPECT_FALSE(n.already_died);
    EXPECT_FALSE(n.in_burning);
    EXPECT_TRUE(n.bunny_sounds.empty());
    EXPECT_NE(again->get_component<engine::Animator>(), nullptr);
    EXPECT_NE(again->get_component<engine::NavMeshAgent>(), nullptr);
    // A timer left over from the death would remove the monster again in the middle of its new
    // life.
    EXPECT_EQ(again->get_component<timer_destroy>(), nullptr);
    engine::GameObject* head = e.find_path("Killer_Bunny/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->get_component<engine::BoxCollider>(), nullptr);
    ASSERT_NE(head->get_component<bunny_receive_dmg>(), nullptr);
    // The hit of 500 was doubled and drove this far below zero, so 40 shows that the starting
    // value is back.
    EXPECT_EQ(head->get_component<bunny_receive_dmg>()->head_break_force, 40);
    EXPECT_FALSE(head->get_component<bunny_receive_dmg>()->dead);
    EXPECT_TRUE(head->get_component<engine::Rigidbody>()->isKinematic);
    EXPECT_NE(e.find_path("Killer_Bunny/Body/Fire"), nullptr);
    EXPECT_FALSE(e.find_path("Killer_Bunny/Body/Fire")->active_self());
    EXPECT_FALSE(e.find_path("Killer_Bunny/Body/Stump")->active_self());
    EXPECT_FALSE(e.find_path("Killer_Bunny/Head Bits")->active_self());
    EXPECT_TRUE(e.find_path("Killer_Bunny/Body/Fur")->active_self());
    // It stands at the newly asked place, not where the body lay.
    EXPECT_NEAR(glm::distance(again->position(), engine::vec3(-2, 0, -2)), 0.f, 1e-4f);
    // It hunts again, and the head registry holds the heads that exist.
    frames(20);
    EXPECT_FALSE(n.Target_list.empty());
    const auto& heads = e.find("props_active")->get_component<find_destory_able_props>()->objs_7;
    // Exactly one entry: the head that was shot off must not stay listed beside the restored one.
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].get(), head);
}

} // namespace
