/*
 * Checks the text format of the animator's state table: how parameter and state lines become an
 * AnimatorTable, and how a state's condition is then judged against a list of values. The tests
 * need no engine. They call parse_animator_table, which returns the table and appends its
 * complaints to an error list, and pass parsed states to state_matches. Parameters are referred to
 * by their position in the list, so the order of the shared params matters to several tests.
 */
#include "platform/animation/state_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Positions count: legs is 0, legs_speed 1, aim 2 and jump 3. The expected speed_parameter and the
// value lists further down rely on this order.
const std::vector<std::string> params = {"legs: int", "legs_speed: float = 1.5", "aim: bool = true", "jump: trigger"};

TEST(AnimatorStateTable, ParsesParametersAttributesConditionsAndBehaviours) {
    std::vector<std::string> errors;
    const AnimatorTable t = parse_animator_table(
        params,
        {"Idle", "Walk (speed = legs_speed, length = 0.8): legs == 1 || legs >= 3 && !aim",
         "Jump Start(speed = -2): jump @ Sounds/Jump, Dust", "Aim: aim == false"},
        errors);
    ASSERT_TRUE(errors.empty()) << errors.front();

    ASSERT_EQ(t.parameters.size(), 4u);
    EXPECT_EQ(t.parameters[0].type, AnimatorParameterType::integer);
    EXPECT_EQ(t.parameters[1].type, AnimatorParameterType::floating);
    EXPECT_DOUBLE_EQ(t.parameters[1].default_value, 1.5);
    // Defaults are kept as doubles whatever the type, so true reads as 1.
    EXPECT_DOUBLE_EQ(t.parameters[2].default_value, 1.0);
    EXPECT_EQ(t.parameters[3].type, AnimatorParameterType::trigger);

    ASSERT_EQ(t.states.size(), 4u);
    EXPECT_EQ(t.states[0].name, "Idle");
    EXPECT_TRUE(t.states[0].any_of.empty());
    // any_of is a list of groups, of which one must hold, and within a group every test must hold.
    // Walk therefore becomes {legs == 1} and {legs >= 3, !aim}.
    const AnimatorStateDef& walk = t.states[1];
    EXPECT_EQ(walk.name, "Walk");
    EXPECT_FLOAT_EQ(walk.length, 0.8f);
    // The speed was given as a parameter name, so the state stores that parameter's index; Jump
    // Start below gives a plain number instead.
    EXPECT_EQ(walk.speed_parameter, 1);
    ASSERT_EQ(walk.any_of.size(), 2u); // && binds tighter than ||
    EXPECT_EQ(walk.any_of[0].size(), 1u);
    EXPECT_EQ(walk.any_of[1].size(), 2u);
    EXPECT_EQ(t.states[2].name, "Jump Start");
    EXPECT_FLOAT_EQ(t.states[2].speed, -2.f);
    // Paths after the @ are split at commas and lose the spaces around them.
    EXPECT_EQ(t.states[2].behaviour_paths, (std::vector<std::string>{"Sounds/Jump", "Dust"}));
    // Comparing a bool with false is stored as a test of its own kind, not as a comparison with a
    // number.
    EXPECT_EQ(t.states[3].any_of[0][0].compare, AnimatorCompare::is_false);
}

// Idle leaves out everything but the clip and so shows the defaults, hold 0 and blend 0.15; Hit
// sets all of them.
TEST(AnimatorStateTable, ClipHoldAndBlendAttributes) {
    std::vector<std::string> errors;
    const AnimatorTable t = parse_animator_table(
        params, {"Idle(clip = rest)", "Hit(clip = flinch, hold = 1, blend = 0.05, length = 0.4): jump"}, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(t.states[0].clip, "rest");
    EXPECT_FALSE(t.states[0].length_given); // the clip's own length serves
    EXPECT_FLOAT_EQ(t.states[0].hold, 0.f);
    EXPECT_FLOAT_EQ(t.states[0].blend, 0.15f);
    EXPECT_EQ(t.states[1].clip, "flinch");
    EXPECT_TRUE(t.states[1].length_given);
    EXPECT_FLOAT_EQ(t.states[1].hold, 1.f);
    EXPECT_FLOAT_EQ(t.states[1].blend, 0.05f);
}

TEST(AnimatorStateTable, ConditionsEvaluateAgainstValues) {
    std::vector<std::string> errors;
    const AnimatorTable t =
        parse_animator_table(params, {"Idle", "Walk: legs == 1 || legs >= 3 && !aim", "Slow: legs_speed < 0.1"}, errors);
    ASSERT_TRUE(errors.empty());
    struct Case {
        double legs, speed, aim;
        bool walk, slow;
    };
    // Walk reads legs and aim, Slow reads only the speed. With legs at 2 neither group of Walk
    // holds: it is not 1, and it is below 3.
    const Case cases[] = {
        {1, 1, 1, true, false},  // first group
        {3, 1, 1, false, false}, // second group needs !aim
        {3, 1, 0, true, false},
        {2, 1, 0, false, false},
        // A float parameter set to 0.1f is not below 0.1f.
        {0, static_cast<double>(0.1f), 0, false, false},
        {0, static_cast<double>(0.09f), 0, false, true},
    };
    for (const Case& c : cases) {
        // One value per parameter, in the order of params; the last 0 is the unset jump trigger.
        const std::vector<double> v = {c.legs, c.speed, c.aim, 0};
        EXPECT_EQ(state_matches(t.states[1], v), c.walk) << c.legs << " " << c.aim;
        EXPECT_EQ(state_matches(t.states[2], v), c.slow) << c.speed;
        EXPECT_FALSE(state_matches(t.states[0], v)); // no condition: default only
    }
}

// Each case has one fault, either in a parameter or in the state placed between two good ones, and
// must give exactly one error. Cases with a faulty parameter use a bare Walk, so that no condition
// can add a second error by naming the parameter that was dropped.
TEST(AnimatorStateTable, BrokenEntriesAreReportedAndLeftOut) {
    struct Case {
        std::vector<std::string> parameters;
        std::string state;
        std::string message; // part of the one error line
    };
    const Case cases[] = {
        {{"legs: number"}, "Walk", "unknown type 'number'"},
        {{"legs: int = 1.5"}, "Walk", "whole number"},
        {{"legs: int", "legs: float"}, "Walk", "declared twice"},
        {{"jump: trigger = true"}, "Walk", "always starts unset"},
        {{"legs: int"}, "Walk: speed == 1", "no parameter 'speed'"},
        {{"legs: int"}, "Walk: legs", "compare it with a number"},
        {{"legs: int"}, "Walk: legs ==", "expected a number"},
        {{"aim: bool"}, "Walk: aim > 1", "== or != only"},
        {{"jump: trigger"}, "Walk: !jump", "only a bool"},
        {{"legs: int"}, "Walk(length = 0): legs == 1", "above 0"},
        {{"legs: int"}, "Walk(speed = legs): legs == 1", "not a float"},
        {{"legs: int"}, "Walk(loop = 1)", "unknown attribute 'loop'"},
        {{"legs: int"}, "Walk(hold = -1)", "hold is a number of play-throughs of 0 or more"},
        {{"legs: int"}, "Walk(blend = x)", "blend is a number of seconds"},
        {{"legs: int"}, "Walk(clip = 3)", "a clip name"},
        {{"legs: int"}, "Walk: legs == 1 legs == 2", "unexpected text"},
        {{"legs: int"}, "Walk @ A,, B", "empty behaviour path"},
        {{"legs: int"}, ": legs == 1", "needs a name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const AnimatorTable t = parse_animator_table(c.parameters, {"Idle", c.state, "Run"}, errors);
        ASSERT_EQ(errors.size(), 1u) << c.state;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        // The rest of the table survives.
        EXPECT_EQ(t.states.front().name, "Idle") << c.state;
    }
    std::vector<std::string> errors;
    // With two states of one name the first stays and the second is refused. The message gives the
    // zero-based position and the full text of the refused entry.
    const AnimatorTable t = parse_animator_table({"legs: int"}, {"Idle", "Idle: legs == 1"}, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("states[1] 'Idle: legs == 1': state 'Idle' listed twice"), std::string::npos) << errors[0];
    EXPECT_EQ(t.states.size(), 1u);
}

} // namespace
} // namespace engine
