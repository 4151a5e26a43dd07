/*
 * Feeds held keys to the stance rules and checks the animation state, leg pose, speeds and walking
 * flags that come out. A key string becomes StanceKeys, apply_stance_rules turns those into flags,
 * and apply_stance_effects turns the flags into a StanceEffect. Flags and effect are carried from
 * one step to the next, so a result can depend on what was held before, and each test starts with
 * fresh ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "player/stance_rules.h"

namespace {

// Keys as letters: w s d a, r reload, c crouch, j jump, shift as 'R'.
StanceKeys keys(const std::string& held) {
    // Letters add up in any order, a repeat changes nothing and an unlisted letter is ignored, but
    // case matters: 'r' reloads and 'R' runs.
    StanceKeys k;
    for (char ch : held) switch (ch) {
        case 'w': k.w = true; break;
        case 's': k.s = true; break;
        case 'd': k.d = true; break;
        case 'a': k.a = true; break;
        case 'r': k.reload = true; break;
        case 'c': k.duck = true; break;
        case 'j': k.jump = true; break;
        case 'R': k.run = true; break;
        }
    return k;
}

struct Expect {
    const char* held;
    const char* state;
    int legs;
    float legs_speed; // NAN: not written this step
    float speed, forward_back, right_left;
    bool walking, running, walking_side;
};

// One frame step: the rules come first because the effects read the flags they leave. Both f and e
// are updated in place, and the returned copy is for checking.
StanceEffect step(StanceFlags& f, StanceEffect& e, const char* held) {
    apply_stance_rules(f, keys(held));
    apply_stance_effects(e, f);
    return e;
}

void check(const StanceEffect& got, const Expect& x) {
    SCOPED_TRACE(x.held);
    ASSERT_NE(got.state, nullptr);
    EXPECT_STREQ(got.state, x.state);
    EXPECT_EQ(got.legs, x.legs);
    // NAN never equals itself, so it must be caught with isnan before the exact compare. The -99
    // stands for a missing value and matches no row.
    if (std::isnan(x.legs_speed)) EXPECT_FALSE(got.legs_speed.has_value());
    else EXPECT_EQ(got.legs_speed.value_or(-99.f), x.legs_speed);
    EXPECT_FLOAT_EQ(got.walk_speed, x.speed);
    EXPECT_FLOAT_EQ(got.forward_back, x.forward_back);
    EXPECT_FLOAT_EQ(got.right_left, x.right_left);
    EXPECT_EQ(got.walking, x.walking);
    EXPECT_EQ(got.running, x.running);
    EXPECT_EQ(got.walking_side, x.walking_side);
}

TEST(StanceRules, EachKeySetFromStandingStill) {
    const float keep = NAN;
    // Rows with several keys show which one wins: "ws" gives the same as "s", in "ad" the 'a' wins
    // at -1, "Rc" runs forward without 'w', and in "Rwa" the diagonal at 150 beats the run at 400.
    const Expect cases[] = {
        {"", "idle", 0, keep, 0, 0, 0, false, false, false},
        {"w", "walk", 1, 1, 250, 1.2f, 0, true, false, false},
        {"s", "walk", 1, -1, 250, -1.2f, 0, true, false, false},
        {"ws", "walk", 1, -1, 250, -1.2f, 0, true, false, false},
        {"d", "side_walk", 2, 1, 150, 0, 1, true, false, true},
        {"ad", "side_walk", 2, -1, 150, 0, -1, true, false, true},
        {"wd", "walk", 2, 2, 150, 1, 1, true, false, true},
        {"sa", "walk", 2, 2, 150, -1, -1, true, false, true},
        {"c", "idle", 5, 0, 100, 0, 0, false, false, false},
        {"cs", "idle", 5, 0, 100, 0, 0, false, false, false},
        {"ca", "idle", 5, 0, 100, 0, 0, false, false, false},
        {"cw", "duck_walk", 5, 1, 100, 1, 0, true, false, false},
        {"Rw", "run", 3, keep, 400, 1.2f, 0, false, true, false},
        {"Rc", "run", 3, keep, 400, 1.2f, 0, false, true, false},
        {"Rwa", "walk", 2, 2, 150, 1, -1, true, false, true},
        {"j", "idle", 0, keep, 0, 0, 0, false, false, false},
    };
    for (const Expect& x : cases) {
        StanceFlags f;
        StanceEffect e;
        step(f, e, ""); // standing: idle latched
        check(step(f, e, x.held), x);
    }
}

TEST(StanceRules, IdleLatchDecidesWhetherStrafingKeepsTheRunFactor) {
    StanceFlags f;
    StanceEffect e;
    step(f, e, "Rw");
    EXPECT_FALSE(f.idle);
    // idle was cleared by the run, and the side-walk row keeps forward_back.
    check(step(f, e, "d"), {"d", "side_walk", 2, 1, 150, 1.2f, 1, true, false, true});
    // An empty step latches idle again, so the same "d" now gives forward_back 0 where it kept the
    // run's 1.2 before.
    step(f, e, "");
    EXPECT_TRUE(f.idle);
    check(step(f, e, "d"), {"d", "side_walk", 2, 1, 150, 0, 1, true, false, true});
    EXPECT_TRUE(f.idle); // walking never clears it
}

TEST(StanceRules, FlagsOfTheDiagonalAndExtras) {
    StanceFlags f;
    apply_stance_rules(f, keys("wdjr"));
    EXPECT_TRUE(f.forward_right);
    EXPECT_TRUE(f.right);
    EXPECT_FALSE(f.forward);
    EXPECT_TRUE(f.jump);
    EXPECT_TRUE(f.reload);
    apply_stance_rules(f, keys("Rwj"));
    EXPECT_TRUE(f.run);
    EXPECT_TRUE(f.jump); // jump and reload survive the run rule
    EXPECT_FALSE(f.key_run);
}

} // namespace
