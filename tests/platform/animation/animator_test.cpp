/*
 * Drives an Animator whose parameters and states are written as lines of text, and checks which
 * states it enters, which hooks it calls and what it logs. A test sets parameters and steps the
 * engine; the animator then picks a state by its conditions and reports the entry to probes on its
 * own object and on the object named after "@" in that state. The probes write down what they
 * hear, and the tests compare that list, so the order of the calls is checked as well as their
 * number. Tables changed from code take effect through rebuild().
 */
#include "platform/animation/animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// Records the animation hooks it gets; optionally drives the left-hand IK
// goal or destroys the animator from inside a state entry.
class AnimatorProbe : public Component {
public:
    // May stay empty: the IK hook then only records that it ran.
    Ref<GameObject> hand;
    bool destroy_animator_on_entry = false;
    std::vector<std::string> seen; // "<animated object>:<state>" and "ik"

    // Also runs for a probe attached to a state, where the animator belongs to another object, so
    // the recorded name is the animated object's and not the probe's. The entry is written down
    // before the destroy, because the animator must not be used after it.
    void on_state_entered(Animator& a, const AnimatorStateInfo& info, int layer) override {
        EXPECT_EQ(layer, 0);
        EXPECT_EQ(info.name_hash, Animator::string_to_hash(info.name));
        seen.push_back(a.game_object().name() + ":" + info.name);
        if (destroy_animator_on_entry) engine().destroy_now(a);
    }
    void on_ik_pass(int layer) override {
        EXPECT_EQ(layer, 0);
        seen.push_back("ik");
        // A probe that does not share its object with an Animator stops here.
        auto* a = game_object().get_component<Animator>();
        if (!a || !hand) return;
        a->set_ik_position_weight(AvatarIKGoal::LeftHand, 2.f); // clamped to 1
        a->set_ik_rotation_weight(AvatarIKGoal::LeftHand, 1.f);
        a->set_ik_position(AvatarIKGoal::LeftHand, hand->position());
        a->set_ik_rotation(AvatarIKGoal::LeftHand, hand->rotation());
        a->set_look_at_position(hand->position());
        a->set_look_at_weight(-1.f); // clamped to 0
    }
};

// Registers the type under the name that scene text uses, and makes the hand field loadable.
ENGINE_COMPONENT(AnimatorProbe, "AnimatorProbe") { t.field("hand", &AnimatorProbe::hand); }

struct AnimatorTest : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};

    // Counts the lines that contain the text, so a line with the text in it twice still counts
    // once.
    std::size_t log_count(const std::string& text) {
        return static_cast<std::size_t>(std::count_if(e.log().lines().begin(), e.log().lines().end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    // Bunny: Animator + probe; Bunny/Sounds/Step: a probe attached to the Walk state.
    void load_bunny(const std::string& extra_animator_fields = "") {
        // The extra fields are pasted in right after the states list, so a text that is not empty
        // must begin with a comma. With legs at its default of 0, Idle is both the first state and
        // the one that matches.
        const std::string scene = R"({"name": "t", "objects": [
            {"name": "Bunny", "components": [
                {"type": "Animator", "parameters": ["legs: int", "legs_speed: float = 1"],
                 "states": ["Idle: legs == 0", "Walk(speed = legs_speed, length = 0.5): legs == 1 @ Sounds/Step"])" +
                                  extra_animator_fields + R"(},
                {"type": "AnimatorProbe"}],
             "children": [{"name": "Sounds", "children": [
                 {"name": "Step", "components": [{"type": "AnimatorProbe"}]}]}]}]})";
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(scene, "test", &error)) << error;
        // Looked up on every load, as some tests load the scene several times in one engine and
        // need the newest objects.
        bunny = e.find("Bunny");
        anim = bunny->get_component<Animator>();
        probe = bunny->get_component<AnimatorProbe>();
        step_probe = e.find("Bunny/Sounds/Step")->get_component<AnimatorProbe>();
        ASSERT_TRUE(anim && probe && step_probe);
    }

    // Borrowed from the scene and null until load_bunny has run. They are good only as long as
    // their objects live: after the test that destroys the animator, anim must not be followed.
    GameObject* bunny = nullptr;
    Animator* anim = nullptr;
    AnimatorProbe* probe = nullptr;
    AnimatorProbe* step_probe = nullptr;
};

using Seen = std::vector<std::string>;

TEST_F(AnimatorTest, ParametersReadBackAndUnknownNamesWarnOncePerName) {
    GameObject& o = e.create_object("Legs");
    auto* a = o.add_component<Animator>();
    a->parameters = {"legs: int = 2", "rate: float = 0.5", "aim: bool", "fire: trigger"};
    // Reads the text lines into the table. Without it, parameters assigned from code would not be
    // known.
    a->rebuild();
    ASSERT_TRUE(a->table_errors().empty());

    EXPECT_EQ(a->get_integer("legs"), 2);
    EXPECT_FLOAT_EQ(a->get_float("rate"), 0.5f);
    // The largest 32-bit int has no exact float, the nearest being 2147483648, so reading it back
    // unchanged shows that ints do not pass through a float.
    a->set_integer("legs", 2147483647);
    EXPECT_EQ(a->get_integer("legs"), 2147483647);
    a->set_integer("legs", -1);
    EXPECT_EQ(a->get_integer("legs"), -1);
    const int rate = a->parameter_id("rate");
    a->set_float(rate, -1.25f);
    EXPECT_FLOAT_EQ(a->get_float(rate), -1.25f);
    a->set_bool("aim", true);
    EXPECT_TRUE(a->get_bool("aim"));

    // Three rounds of four different calls with the same unknown name must leave a single line in
    // the log. Reads give 0 and the id is -1.
    for (int i = 0; i < 3; ++i) {
        a->set_integer("nope", 5);
        EXPECT_EQ(a->get_integer("nope"), 0);
        EXPECT_FLOAT_EQ(a->get_float("nope"), 0.f);
        EXPECT_EQ(a->parameter_id("nope"), -1);
    }
    EXPECT_EQ(log_count("no parameter 'nope'"), 1u);
    EXPECT_EQ(a->get_integer("other"), 0);
    EXPECT_EQ(log_count("no parameter 'other'"), 1u);
    EXPECT_TRUE(e.log().contains("Animator on 'Legs': no parameter 'nope'"));

    // Using a parameter as the wrong type reads 0 and changes nothing.
    a->set_float("legs", 9.f);
    EXPECT_FLOAT_EQ(a->get_float("legs"), 0.f);
    EXPECT_EQ(a->get_integer("legs"), -1);
    // The write and the read above were both of the wrong type, yet they share one warning.
    EXPECT_EQ(log_count("parameter 'legs' is of type int, not float"), 1u);

    // The warning is per animator.
    auto* b = e.create_object("Other").add_component<Animator>();
    b->get_integer("nope");
    // One line from the animator on Legs and one from this new one.
    EXPECT_EQ(log_count("no parameter 'nope'"), 2u);
}

TEST_F(AnimatorTest, EachStateEntryCallsTheHooksOnceWithTheAnimatedObject) {
    load_bunny();
    e.step(0.02f);
    // The default state counts as an entry and is reported in the first step. Idle names no
    // object, so the probe on Step hears nothing.
    EXPECT_EQ(probe->seen, (Seen{"Bunny:Idle"}));
    EXPECT_TRUE(step_probe->seen.empty());

    anim->set_integer("legs", 1);
    e.run_frames(6, 0.02f);
    // The state's own behaviour sees only its state, named for the animated object.
    EXPECT_EQ(probe->seen, (Seen{"Bunny:Idle", "Bunny:Walk"}));
    EXPECT_EQ(step_probe->seen, (Seen{"Bunny:Walk"}));
    const AnimatorStateInfo& info = anim->current_state_info();
    EXPECT_TRUE(info.is_name("Walk"));
    EXPECT_EQ(info.name_hash, Animator::string_to_hash("Walk"));
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    // Entered with time 0, then five passes of 0.02 s over a 0.5 s state.
    EXPECT_NEAR(info.normalized_time, 0.2f, 1e-5f);

    anim->set_integer("legs", 7); // nothing matches: stay
    e.step(0.02f);
    EXPECT_TRUE(anim->current_state_info().is_name("Walk"));
    anim->set_integer("legs", 0);
    e.step(0.02f);
    EXPECT_EQ(probe->seen, (Seen{"Bunny:Idle", "Bunny:Walk", "Bunny:Idle"}));
    // Leaving Walk makes no call to the probe attached to it.
    EXPECT_EQ(step_probe->seen.size(), 1u);

    std::vector<std::string> lines;
    ASSERT_TRUE(read_recorder(e, "animation", lines));
    // The recorder has one line per entry and not per listener: two probes heard Walk, but it
    // appears once.
    EXPECT_EQ(lines, (Seen{"enter Bunny Idle", "enter Bunny Walk", "enter Bunny Idle"}));
}

TEST_F(AnimatorTest, StateSpeedScalesNormalizedTime) {
    struct Case {
        float animator_speed, legs_speed, expected; // after 5 passes of 0.02 s, length 0.5
    };
    // Five passes give 5 * 0.02 / 0.5 = 0.2, times both speeds. 0.5 * -1 gives -0.1, so time may
    // run below zero, and an animator speed of 0 still lets Walk be entered.
    for (const Case c : {Case{1.f, 1.f, 0.2f}, Case{1.f, 2.f, 0.4f}, Case{0.5f, -1.f, -0.1f}, Case{0.f, 1.f, 0.f}}) {
        load_bunny(R"(, "speed": )" + std::to_string(c.animator_speed));
        anim->set_integer("legs", 1);
        anim->set_float("legs_speed", c.legs_speed);
        e.run_frames(6, 0.02f);
        ASSERT_TRUE(anim->current_state_info().is_name("Walk"));
        EXPECT_NEAR(anim->current_state_info().normalized_time, c.expected, 1e-5f) << c.legs_speed;
        // The reported speed is the product of the animator's speed and the state's, not the
        // state's alone.
        EXPECT_FLOAT_EQ(anim->current_state_info().speed, c.animator_speed * c.legs_speed);
    }
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesTheStateMachineButNotTheIKPass) {
    load_bunny(R"(, "ikPass": true)");
    anim->set_integer("legs", 1);
    // The first frame enters Walk at time 0 and two more move it, so the time to be frozen is
    // above zero.
    e.run_frames(3, 0.02f);
    const float t = anim->current_state_info().normalized_time;
    probe->seen.clear();

    e.time().set_time_scale(0.f);
    // Set while time stands still: the parameter changes, but no state is picked from it yet.
    anim->set_integer("legs", 0);
    e.run_frames(3, 0.02f);
    EXPECT_TRUE(anim->current_state_info().is_name("Walk"));
    EXPECT_FLOAT_EQ(anim->current_state_info().normalized_time, t);
    // One IK pass per frame and no entry.
    EXPECT_EQ(probe->seen, (Seen{"ik", "ik", "ik"}));

    e.time().set_time_scale(1.f);
    // The change made during the pause was kept, and the first step with time running acts on it.
    e.step(0.02f);
    EXPECT_TRUE(anim->current_state_info().is_name("Idle"));
}

TEST_F(AnimatorTest, SwitchingOffAndOnRestartsInTheDefaultStateWithDefaultParameters) {
    // The lambdas capture nothing, so they fit plain function pointers. Both ways of switching off
    // have to give the same result.
    struct Way {
        const char* name;
        void (*off)(Animator&);
        void (*on)(Animator&);
    };
    const Way ways[] = {
        {"component", [](Animator& a) { a.set_enabled(false); }, [](Animator& a) { a.set_enabled(true); }},
        {"object", [](Animator& a) { a.game_object().set_active(false); },
         [](Animator& a) { a.game_object().set_active(true); }},
    };
    for (const Way& w : ways) {
        load_bunny(R"(, "ikPass": true)");
        // Moves away from the default state and changes both parameters, so that a reset of each
        // can be seen.
        anim->set_integer("legs", 1);
        anim->set_float("legs_speed", 3.f);
        e.run_frames(3, 0.02f);
        ASSERT_TRUE(anim->current_state_info().is_name("Walk")) << w.name;

        w.off(*anim);
        probe->seen.clear();
        e.run_frames(2, 0.02f);
        EXPECT_TRUE(probe->seen.empty()) << w.name; // no passes while off

        w.on(*anim);
        // No step has run since the switch, so parameters, state and time are reset by switching
        // on itself.
        EXPECT_EQ(anim->get_integer("legs"), 0) << w.name;
        EXPECT_FLOAT_EQ(anim->get_float("legs_speed"), 1.f) << w.name;
        EXPECT_TRUE(anim->current_state_info().is_name("Idle")) << w.name;
        EXPECT_FLOAT_EQ(anim->current_state_info().normalized_time, 0.f) << w.name;
        e.step(0.02f);
        // The entry is reported in the next step, not at the switch, and it comes before the IK
        // pass.
        EXPECT_EQ(probe->seen, (Seen{"Bunny:Idle", "ik"})) << w.name;
    }
}

TEST_F(AnimatorTest, IKPassHookSetsGoalsForTheRenderer) {
    // The second round makes new objects beside those of the first, so the checks go through the
    // local pointers and not through a search by name.
    for (bool ik_pass : {true, false}) {
        GameObject& body = e.create_object("Body");
        GameObject& hand = e.create_object("Grip");
        hand.set_position({1.f, 2.f, 3.f});
        hand.set_euler_angles({0.f, 90.f, 0.f});
        auto* a = body.add_component<Animator>();
        a->ikPass = ik_pass;
        auto* p = body.add_component<AnimatorProbe>();
        p->hand = &hand;
        e.run_frames(2, 0.02f);

        // Without ikPass the hook is not called at all, so the goals keep their weight of 0 even
        // though the probe has a hand to follow.
        if (!ik_pass) {
            EXPECT_TRUE(p->seen.empty());
            EXPECT_FLOAT_EQ(a->ik_position_weight(AvatarIKGoal::LeftHand), 0.f);
            continue;
        }
        // This animator has no states, so the IK pass does not depend on having one.
        EXPECT_EQ(p->seen, (Seen{"ik", "ik"}));
        EXPECT_FLOAT_EQ(a->ik_position_weight(AvatarIKGoal::LeftHand), 1.f);
        EXPECT_FLOAT_EQ(a->ik_rotation_weight(AvatarIKGoal::LeftHand), 1.f);
        EXPECT_NEAR(glm::distance(a->ik_position(AvatarIKGoal::LeftHand), vec3(1.f, 2.f, 3.f)), 0.f, 1e-5f);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(std::abs(glm::dot(a->ik_rotation(AvatarIKGoal::LeftHand), hand.rotation())), 1.f, 1e-5f);
        EXPECT_FLOAT_EQ(a->look_at_weight(), 0.f);
        EXPECT_NEAR(glm::distance(a->look_at_position(), vec3(1.f, 2.f, 3.f)), 0.f, 1e-5f);
        // The other goals are untouched.
        EXPECT_FLOAT_EQ(a->ik_position_weight(AvatarIKGoal::RightHand), 0.f);
        EXPECT_EQ(a->ik_position(AvatarIKGoal::LeftFoot), vec3(0.f));
    }
}

TEST_F(AnimatorTest, EnteringAStateConsumesItsTrigger) {
    GameObject& o = e.create_object("Jumper");
    auto* a = o.add_component<Animator>();
    a->parameters = {"jump: trigger", "legs: int"};
    // Jump comes before Idle: only consuming the trigger lets Idle win again.
    a->states = {"Stand", "Jump: jump", "Idle: legs == 0"};
    a->rebuild();
    auto* p = o.add_component<AnimatorProbe>();
    e.step(0.02f);
    // Set only after the first step, which already went from Stand on to Idle. Set earlier, the
    // trigger would have let Jump win over Idle.
    a->set_trigger("jump");
    e.run_frames(3, 0.02f);
    // Jump lasts until the next pass: its trigger is used up, so its condition fails and Idle
    // matches again.
    EXPECT_EQ(p->seen, (Seen{"Jumper:Stand", "Jumper:Idle", "Jumper:Jump", "Jumper:Idle"}));
}

TEST_F(AnimatorTest, BrokenTableEntriesAreLoggedWithTheObjectAndTheRestWorks) {
    load_bunny();
    EXPECT_TRUE(anim->table_errors().empty());
    std::string error;
    // Two of the three states are broken in different ways: Run tests a parameter that is not in
    // the list, and Walk names an object that does not exist.
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "t2", "objects": [{"name": "Zombie", "components": [
        {"type": "Animator", "parameters": ["legs: int"],
         "states": ["Idle: legs == 0", "Run: speed > 3", "Walk: legs == 1 @ Missing"]},
        {"type": "AnimatorProbe"}]}]})",
                                         "test2", &error))
        << error;
    auto* a = e.find("Zombie")->get_component<Animator>();
    ASSERT_EQ(a->table_errors().size(), 2u);
    EXPECT_TRUE(e.log().contains("Animator on 'Zombie': states[1] 'Run: speed > 3': no parameter 'speed'"));
    EXPECT_TRUE(e.log().contains("Animator on 'Zombie': state 'Walk': no object 'Missing' below this one"));
    // Walk lost only its attached object. Its condition was read, so it can still be entered.
    a->set_integer("legs", 1);
    e.step(0.02f);
    EXPECT_TRUE(a->current_state_info().is_name("Walk"));
}

TEST_F(AnimatorTest, ABehaviourThatDestroysTheAnimatorStopsTheRemainingCalls) {
    load_bunny();
    e.step(0.02f);
    // Set after the first step, so the animator survives Idle and is destroyed by the entry into
    // Walk.
    probe->destroy_animator_on_entry = true;
    anim->set_integer("legs", 1);
    e.run_frames(3, 0.02f);
    EXPECT_EQ(probe->seen, (Seen{"Bunny:Idle", "Bunny:Walk"}));
    // The probe on the animated object is called first. The one attached to Walk was still to come
    // and must be left out once the animator is gone.
    EXPECT_TRUE(step_probe->seen.empty());
    EXPECT_EQ(bunny->get_component<Animator>(), nullptr);
    // The system must let go of the animator too, or later frames would run one that no longer
    // exists.
    EXPECT_EQ(e.system<AnimationSystem>()->animator_count(), 0u);
}

} // namespace
} // namespace engine
