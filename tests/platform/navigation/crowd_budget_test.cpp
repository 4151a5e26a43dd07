// The crowd's budget rules on their own: which step an agent gets, when it
// looks for shortcuts, who plans this frame, how far it looks round.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "platform/navigation/crowd_budget.h"

namespace engine {
namespace {

TEST(CrowdBudget, NearAgentsStepInFullFarOnesTakeTurns) {
    // The far rows fit a turn when (frame + slot) is a multiple of the interval: 1 + 3 = 4 is a
    // turn at interval 4, 1 + 0 is not, and -1 + 1 = 0 is.
    struct Case {
        const char* what;
        bool has_focus;
        float distance;
        std::int64_t frame;
        int slot;
        int interval;
        CrowdStep want;
    };
    const Case cases[] = {
        {"near", true, 10.f, 1, 0, 4, CrowdStep::full},
        {"on the near edge", true, 30.f, 1, 0, 4, CrowdStep::full},
        {"far, its turn", true, 31.f, 4, 0, 4, CrowdStep::full},
        {"far, its turn by slot", true, 31.f, 1, 3, 4, CrowdStep::full},
        {"far, between turns", true, 31.f, 1, 0, 4, CrowdStep::light},
        {"far, no focus", false, 500.f, 1, 0, 4, CrowdStep::full},
        {"far, interval 1", true, 500.f, 7, 2, 1, CrowdStep::full},
        {"far, interval 0 counts as 1", true, 500.f, 7, 2, 0, CrowdStep::full},
        {"not a number is near", true, std::numeric_limits<float>::quiet_NaN(), 1, 0, 4, CrowdStep::full},
        {"far, frame before the first", true, 31.f, -1, 1, 4, CrowdStep::full},
    };
    // The near distance is 30 in each row, so 30 itself still counts as near and 31 as far.
    for (const Case& c : cases)
        EXPECT_EQ(crowd_step(c.has_focus, c.distance, 30.f, c.frame, c.slot, c.interval), c.want) << c.what;
}

TEST(CrowdBudget, FarAgentsShareTheirFullStepsEvenlyAndEachGetsOneInN) {
    // Over any `interval` frames each far agent has exactly one full step,
    // and the far crowd's full steps are spread over the frames, not bunched.
    const int interval = 4, agents = 100;
    std::map<std::int64_t, int> full_per_frame;
    for (int slot = 0; slot < agents; ++slot) {
        int full = 0;
        // The window starts at 10, which is no multiple of 4, so the rule is not tested only on
        // aligned frames.
        for (std::int64_t f = 10; f < 10 + interval; ++f)
            if (crowd_step(true, 50.f, 30.f, f, slot, interval) == CrowdStep::full) {
                ++full;
                ++full_per_frame[f];
            }
        EXPECT_EQ(full, 1) << "slot " << slot;
    }
    // A frame without a full step has no entry here, but the sums still cover it: 100 agents with
    // one full step each, at 25 an entry, fill exactly four frames.
    for (const auto& [frame, n] : full_per_frame) EXPECT_EQ(n, agents / interval) << "frame " << frame;
    // Shortcuts follow the same rule.
    int looks = 0;
    // One look in three over six frames makes two.
    for (std::int64_t f = 0; f < 6; ++f) looks += shortcut_turn(f, 5, 3) ? 1 : 0;
    EXPECT_EQ(looks, 2);
    EXPECT_TRUE(shortcut_turn(3, 9, 1));
}

TEST(CrowdBudget, PlansGoToTheLongestWaitingWithinTheBudget) {
    // A time far before any real one, so an agent that has never planned counts as the longest
    // waiting.
    constexpr double never = -1e9;
    // want holds indexes into last_planned, in the order served. With {3.0, 1.0, 2.0, 0.5} and a
    // budget of 2, the oldest is 0.5 at index 3, then 1.0 at index 1.
    struct Case {
        const char* what;
        std::vector<double> last_planned;
        int budget;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"room for all, oldest first", {3.0, 1.0, 2.0}, 8, {1, 2, 0}},
        {"budget of two", {3.0, 1.0, 2.0, 0.5}, 2, {3, 1}},
        {"never planned goes first", {0.1, never, 0.2}, 1, {1}},
        {"ties by order", {1.0, 1.0, 1.0, 1.0}, 3, {0, 1, 2}},
        {"nobody waiting", {}, 4, {}},
        {"no budget", {1.0, 2.0}, 0, {}},
    };
    std::vector<int> chosen{42}; // cleared first
    for (const Case& c : cases) {
        pick_plans(c.last_planned, c.budget, chosen);
        EXPECT_EQ(chosen, c.want) << c.what;
    }
}

TEST(CrowdBudget, AQueueLongerThanTheBudgetIsServedInTurnAndNoneStarves) {
    // 40 agents re-aim every frame and each wants a plan again 0.5 s after
    // its last; 3 plans a frame serve them all within the frames it takes.
    const int agents = 40, budget = 3;
    // Everyone starts as never planned, so all 40 queue up in frame 0, the longest queue this test
    // can have.
    std::vector<double> last(agents, -1e9);
    std::vector<int> waiting_frames(agents, 0), worst(agents, 0), chosen;
    std::vector<double> since;
    std::vector<int> who;
    for (int frame = 0; frame < 500; ++frame) {
        const double now = frame * 0.02;
        since.clear();
        who.clear();
        for (int a = 0; a < agents; ++a)
            if (now - last[a] >= 0.5) {
                // who and since grow together: pick_plans returns positions in since, and who
                // turns a position back into an agent.
                who.push_back(a);
                since.push_back(last[a]);
            }
        pick_plans(since, budget, chosen);
        ASSERT_LE(static_cast<int>(chosen.size()), budget);
        for (int i : chosen) {
            last[who[i]] = now;
            // The loop below adds one for each agent in who, the served ones included, so -1 here
            // ends the frame as 0.
            waiting_frames[who[i]] = -1;
        }
        for (int a : who) worst[a] = std::max(worst[a], ++waiting_frames[a]);
    }
    // 40 / 3 + 1 = 14 frames. That is shorter than the 25 frames (0.5 s) before a served agent
    // asks again, so the first queue empties before anyone returns to it.
    for (int a = 0; a < agents; ++a) EXPECT_LE(worst[a], agents / budget + 1) << "agent " << a;
}

TEST(CrowdBudget, HemmedInOrFarBetweenTurnsAgentsLookLessFar) {
    // packed_neighbours is itself the first count that is packed; one fewer still gets the full
    // range.
    EXPECT_EQ(neighbour_range_radii(0, CrowdStep::full), query_range_radii);
    EXPECT_EQ(neighbour_range_radii(packed_neighbours - 1, CrowdStep::full), query_range_radii);
    EXPECT_EQ(neighbour_range_radii(packed_neighbours, CrowdStep::full), packed_query_range_radii);
    EXPECT_EQ(neighbour_range_radii(0, CrowdStep::light), light_query_range_radii);
    EXPECT_LT(light_query_range_radii, packed_query_range_radii);
    EXPECT_LT(packed_query_range_radii, query_range_radii);
}

} // namespace
} // namespace engine
