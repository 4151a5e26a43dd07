// Timed sequences: game-time waits, what stops them and what does not.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"

#include <thread>

namespace core_test {
namespace {

using engine::GameObject;
using engine::Sequence;

// Notes "tick" every frame.
Sequence ticker(Probe& p) {
    // Has no exit, so a ticker ends only when something stops it, and its ticks show how long it
    // lived.
    for (;;) {
        p.note("tick");
        co_await engine::next_frame();
    }
}

// Notes "woke" after `seconds` of game time.
Sequence sleeper(Probe& p, float seconds) {
    co_await engine::wait_seconds(seconds);
    p.note("woke");
}

// Time moves in steps of 0.02 s, so the tests can name the exact frame in which a wait must end.
struct Sequences : ::testing::Test, EngineFixture {
    int count(const std::string& line) { return static_cast<int>(std::count(journal.begin(), journal.end(), line)); }
    // The frame (1-based, from now) in which `line` first appears, or 0.
    int frames_until(const std::string& line, int limit) {
        for (int f = 1; f <= limit; ++f) {
            // Cleared before every step, so a hit belongs to this frame alone. The caller loses
            // whatever the journal held before.
            journal.clear();
            e.step(0.02f);
            if (count(line)) return f;
        }
        // The line did not appear within `limit` frames, all of which have now been run.
        return 0;
    }
};

TEST_F(Sequences, StartingRunsAtOnceUpToTheFirstWait) {
    Probe& p = probe(e.create_object("A"), "a");
    take();
    auto h = p.start_sequence(sleeper(p, 0.1f));
    EXPECT_TRUE(h.running());
    EXPECT_TRUE(take().empty());
    // 0.1 s at 50 frames per second is the fifth frame.
    EXPECT_EQ(frames_until("a:woke", 20), 5);
    EXPECT_FALSE(h.running());
}

// A wait of zero still gives up the current turn: the sequence never goes on within the call that
// started it.
TEST_F(Sequences, WaitZeroResumesInTheNextFrame) {
    Probe& p = probe(e.create_object("A"), "a");
    e.step(0.02f);
    p.start_sequence(sleeper(p, 0.f));
    EXPECT_EQ(frames_until("a:woke", 5), 1);

    // Started inside a frame hook: not in that frame's sequence phase.
    bool started = false;
    p.when_frame = [&](Probe& self) {
        // The hook runs every frame; the flag lets it start only one sequence, so the wake-up
        // found below belongs to the first frame's start.
        if (!started) self.start_sequence(sleeper(self, 0.f));
        started = true;
    };
    // Frame 1 starts it from the hook, after which it waits; frame 2 resumes it.
    EXPECT_EQ(frames_until("a:woke", 5), 2);
}

TEST_F(Sequences, WaitsDoNotAdvanceAtScaleZeroAndResumeWhenTheScaleReturns) {
    Probe& p = probe(e.create_object("A"), "a");
    e.step(0.02f);
    p.start_sequence(sleeper(p, 0.06f));
    e.step(0.02f);
    e.time().set_time_scale(0.f);
    // Zero means it never woke, though 200 frames of 0.02 s are far longer than the wait.
    EXPECT_EQ(frames_until("a:woke", 200), 0);
    e.time().set_time_scale(1.f);
    // 0.02 s had passed before the freeze; 0.04 s remain.
    EXPECT_EQ(frames_until("a:woke", 10), 2);
}

enum class Action { deactivate_self, deactivate_parent, destroy, destroy_now, destroy_component_now, stop_handle,
                    stop_all, disable };

struct StopCase {
    const char* name;
    Action action;
    // 0 if stopped at once, 1 if stopped at the end of the first frame, 3 if not stopped at all.
    int ticks_after; // over the three frames that follow the action
};

// Test names in failure output instead of bytes.
[[maybe_unused]] void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SequenceStops : public ::testing::TestWithParam<StopCase>, public EngineFixture {};

// Each case takes one action against a running ticker and counts the ticks of the next three
// frames. Disabling the component is the one action that leaves the sequence running.
TEST_P(SequenceStops, OnlyTheOwnerOrItsObjectGoingAwayStopsASequence) {
    const StopCase& c = GetParam();
    GameObject& parent = e.create_object("Parent");
    GameObject& child = e.create_object("Child", &parent);
    Probe& p = probe(child, "c");
    e.step(0.02f);
    auto h = p.start_sequence(ticker(p));
    e.step(0.02f);
    journal.clear();

    switch (c.action) {
    case Action::deactivate_self: child.set_active(false); break;
    case Action::deactivate_parent: parent.set_active(false); break;
    case Action::destroy: e.destroy(child); break;
    case Action::destroy_now: e.destroy_now(child); break;
    case Action::destroy_component_now: e.destroy_now(p); break;
    case Action::stop_handle: h.stop(); break;
    case Action::stop_all: p.stop_all_sequences(); break;
    case Action::disable: p.set_enabled(false); break;
    }
    // Drops what the action itself noted, so only the three frames below are counted.
    journal.clear();
    e.run_frames(3, 0.02f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c:tick"), c.ticks_after);
    // The handle is asked even when its owner has been destroyed, and must then answer false.
    EXPECT_EQ(h.running(), c.ticks_after == 3);

    if (c.action == Action::deactivate_self || c.action == Action::deactivate_parent) {
        // Coming back does not bring a stopped sequence back.
        child.set_active(true);
        parent.set_active(true);
        journal.clear();
        e.run_frames(2, 0.02f);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "c:tick"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owner, SequenceStops,
    ::testing::Values(StopCase{"deactivate_self", Action::deactivate_self, 0},
                      StopCase{"deactivate_parent", Action::deactivate_parent, 0},
                      // Destroy takes effect at the end of the frame: one more tick.
                      StopCase{"destroy", Action::destroy, 1}, StopCase{"destroy_now", Action::destroy_now, 0},
                      StopCase{"destroy_component_now", Action::destroy_component_now, 0},
                      StopCase{"stop_handle", Action::stop_handle, 0}, StopCase{"stop_all", Action::stop_all, 0},
                      StopCase{"disable", Action::disable, 3}),
    [](const auto& info) { return std::string(info.param.name); });

Sequence repeating(Probe& p) {
    co_await engine::wait_seconds(0.04f);
    p.note("again");
    // Starts a new copy and then ends, instead of looping; each copy waits its own 0.04 s.
    p.start_sequence(repeating(p));
}

TEST_F(Sequences, ARepeatingSequenceStartsAFreshCopyAndLeavesNothingBehind) {
    Probe& p = probe(e.create_object("A"), "a");
    e.step(0.02f);
    p.start_sequence(repeating(p));
    journal.clear();
    // 20 frames of 0.02 s are 0.4 s, which holds ten waits of 0.04 s.
    e.run_frames(20, 0.02f);
    EXPECT_EQ(count("a:again"), 10);
    // The finished copies are gone; only the waiting one is left.
    EXPECT_EQ(e.scheduler().count(), 1u);
}

TEST_F(Sequences, AnErrorInsideASequenceIsLoggedAndTheGameGoesOn) {
    GameObject& o = e.create_object("Holder");
    GameObject& c = e.create_object("Child", &o);
    Probe& p = probe(c, "p");
    e.step(0.02f);
    // The probe is passed as a parameter, not captured: parameters are kept in the coroutine's
    // frame, while captures would die with this temporary lambda at the end of the statement.
    p.start_sequence([](Probe& self) -> Sequence {
        co_await engine::next_frame();
        self.note("before throw");
        self.target->set_name("never"); // not set
        self.note("after throw");
    }(p));
    journal.clear();
    // The first frame resumes the sequence and it throws; the other two show that the frame hooks
    // go on and that the failed sequence is not resumed.
    e.run_frames(3, 0.02f);
    EXPECT_EQ(count("p:before throw"), 1);
    EXPECT_EQ(count("p:after throw"), 0);
    EXPECT_EQ(count("p:frame"), 3);
    ASSERT_EQ(e.log().lines().size(), 1u);
    const std::string& line = e.log().lines()[0];
    EXPECT_NE(line.find("Probe"), std::string::npos) << line;
    EXPECT_NE(line.find("'Holder/Child'"), std::string::npos) << line;
    EXPECT_NE(line.find("missing reference"), std::string::npos) << line;
    EXPECT_NE(line.find("GameObject"), std::string::npos) << line;
}

TEST_F(Sequences, StartOnAnInactiveObjectIsRefusedAndLogged) {
    GameObject& o = e.create_object("Off");
    Probe& p = probe(o, "p");
    o.set_active(false);
    take();
    // A ticker notes its first tick as soon as it starts, so an empty journal proves that the body
    // was never entered.
    auto h = p.start_sequence(ticker(p));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(take().empty()); // the body never ran
    EXPECT_TRUE(e.log().contains("'Off': cannot start a sequence on an inactive object"));
    EXPECT_EQ(e.scheduler().count(), 0u);
}

TEST_F(Sequences, ADestroyedComponentCannotStartOne) {
    Probe& p = probe(e.create_object("A"), "p");
    e.step(0.02f);
    // The attempt comes from inside the destroyed hook, the last moment at which the component can
    // still run code.
    p.when_destroyed = [](Probe& self) { self.start_sequence(ticker(self)); };
    e.destroy_now(p);
    take();
    e.run_frames(2, 0.02f);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(e.scheduler().count(), 0u);
}

// Raises `n` once when started and once when resumed, so a sequence that runs to its end adds
// exactly 2. The int is held by reference and must outlive the sequence.
engine::Sequence counted_wait(int& n) {
    ++n;
    co_await engine::next_frame();
    ++n;
}

// Engines on two threads start and free sequences at once: each thread has
// its own frame pool, so neither sees the other's frames half-linked.
TEST(SequenceFramePool, TwoThreadsStartAndFreeSequencesAtOnce) {
    // Each call has its own owner and scheduler, so the threads share none of the objects made
    // here. Every round starts 20 sequences, resumes them one frame later and collects them, which
    // keeps frames being allocated and freed throughout.
    const auto churn = [](int& done) {
        engine::Component owner;
        engine::Scheduler scheduler;
        for (std::int64_t frame = 1; frame <= 2000; ++frame) {
            for (int i = 0; i < 20; ++i) scheduler.start(owner, counted_wait(done), 0.0, frame);
            scheduler.run_due(0.0, frame + 1);
            scheduler.collect();
        }
    };
    int a = 0, b = 0;
    // std::thread copies its arguments, so std::ref is needed for the count to land in `b`.
    std::thread other(churn, std::ref(b));
    churn(a);
    // Joined before `b` is read, as the other thread writes it until it ends.
    other.join();
    // 2000 rounds of 20 sequences with 2 increments each make 80000; a lost or unfinished sequence
    // would leave the count short.
    EXPECT_EQ(a, 2000 * 20 * 2);
    EXPECT_EQ(b, 2000 * 20 * 2);
}

} // namespace
} // namespace core_test
