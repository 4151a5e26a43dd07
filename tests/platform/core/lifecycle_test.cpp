// Hook order through a frame: created/enabled at activation, start-up once
// before the first per-frame hook, and the phases of a frame in order.
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/core_probe.h"
#include "platform/scene/scene_manager.h"

namespace core_test {
namespace {

using engine::GameObject;
using J = Journal;

// The fixture supplies the engine `e`, the shared `journal` and take(), which hands over the lines
// noted so far and empties the journal. An expectation on take() therefore covers just what
// happened since the previous take(), and a call left out or added shifts lines into the next
// check.
struct Lifecycle : ::testing::Test, EngineFixture {};

TEST_F(Lifecycle, ActivationRunsCreatedAndEnabledInsideTheCallAndStartBeforeTheFirstHook) {
    GameObject& o = e.create_object("A");
    probe(o, "a");
    EXPECT_EQ(take(), (J{"a:created", "a:enabled"}));

    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [{"name": "B", "components": [{"type": "CoreProbe", "label": "b"}]}]})",
                                         "lifecycle"));
    // The load replaced the scene: A went, B came, both inside the call.
    EXPECT_EQ(take(), (J{"a:disabled", "a:destroyed", "b:created", "b:enabled"}));

    // The second frame lacks "b:start": start-up belongs to the component's first frame, not to
    // the load that created it.
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"b:start", "b:physics", "b:frame", "b:after"}));
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"b:physics", "b:frame", "b:after"}));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedWhenItFirstBecomesActive) {
    GameObject& parent = e.create_object("P");
    parent.set_active(false);
    // The object's own flag is on, but its parent is off, so it does not count as active. Not even
    // "created" is noted until the parent comes back, and the frame below passes it by.
    GameObject& child = e.create_object("C", &parent);
    probe(child, "c");
    e.step(0.02f);
    EXPECT_TRUE(take().empty());

    parent.set_active(true);
    EXPECT_EQ(take(), (J{"c:created", "c:enabled"}));
    parent.set_active(false);
    parent.set_active(true);
    // Created once; enabled / disabled each time.
    EXPECT_EQ(take(), (J{"c:disabled", "c:enabled"}));
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"c:start", "c:physics", "c:frame", "c:after"}));
}

TEST_F(Lifecycle, FramePhasesRunInOrderWithSequencesBetweenFrameAndAfterFrame) {
    GameObject& o = e.create_object("A");
    Probe& p = probe(o, "a");
    p.when_start = [](Probe& self) {
        // The lambda captures nothing and takes the probe as a parameter. A coroutine keeps its
        // parameters but not the lambda object, which is gone after this statement, so a captured
        // variable would dangle at the first resume. The probe is held by reference and must
        // outlive the sequence.
        self.start_sequence([](Probe& s) -> engine::Sequence {
            for (;;) {
                s.note("sequence");
                co_await engine::next_frame();
            }
        }(self));
    };
    GameObject& other = e.create_object("B");
    probe(other, "b");
    // Drops the created and enabled lines so that the next check starts at the frame itself.
    take();

    e.step(0.02f);
    // Every start-up first, then each phase for every component.
    EXPECT_EQ(take(), (J{"a:start", "a:sequence", "b:start", "a:physics", "b:physics", "a:frame", "b:frame",
                         "a:after", "b:after"}));
    // In the first frame "a:sequence" came straight after "a:start", because starting a sequence
    // runs it up to its first wait. It was not resumed again in that frame. From here on it shows
    // its regular place, after the frame hooks and before the after-frame hooks.
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"a:physics", "b:physics", "a:frame", "b:frame", "a:sequence", "a:after", "b:after"}));
}

struct StepCase {
    const char* name;
    float real_seconds;
    float scale;
    // The length of this list also sets how many frames the case runs.
    std::vector<int> steps_per_frame;
};

// Test names in failure output instead of bytes.
[[maybe_unused]] void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class PhysicsSteps : public ::testing::TestWithParam<StepCase>, public EngineFixture {};

TEST_P(PhysicsSteps, WholeFixedStepsOfAccumulatedGameTime) {
    const StepCase& c = GetParam();
    GameObject& o = e.create_object("A");
    int steps = 0;
    probe(o, "a").when_physics = [&](Probe&) { ++steps; };
    // The scale is set before the first frame, so no time at normal speed gets into the
    // accumulated total.
    e.time().set_time_scale(c.scale);
    for (std::size_t f = 0; f < c.steps_per_frame.size(); ++f) {
        // The count restarts with each frame, so a step that comes too early or too late shows up
        // in its own frame and cannot be evened out by the next one.
        steps = 0;
        e.step(c.real_seconds);
        EXPECT_EQ(steps, c.steps_per_frame[f]) << "frame " << f;
    }
}

// A fixed step is 0.02 s of game time. In carry_over the first 0.05 s gives 2 steps and leaves
// 0.01 s; the next frame then has 0.06 s and gives 3. At half speed a 0.02 s frame adds 0.01 s, so
// a step falls in every second frame. The stall is cut to 0.25 s: 12 steps with 0.01 s left, then
// 0.26 s makes 13.
INSTANTIATE_TEST_SUITE_P(
    Frames, PhysicsSteps,
    ::testing::Values(StepCase{"one_per_frame", 0.02f, 1.f, {1, 1, 1, 1, 1}},
                      // 0.05 s frames: 2.5 steps each, the half step carries over.
                      StepCase{"carry_over", 0.05f, 1.f, {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}},
                      StepCase{"short_frames", 0.01f, 1.f, {0, 1, 0, 1, 0, 1}},
                      StepCase{"half_speed", 0.02f, 0.5f, {0, 1, 0, 1}},
                      StepCase{"frozen", 0.05f, 0.f, {0, 0, 0, 0}},
                      // A stall counts as the longest frame (0.25 s).
                      StepCase{"stall", 5.f, 1.f, {12, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lifecycle, BadFrameTimesCountAsNoTime) {
    GameObject& o = e.create_object("A");
    int steps = 0;
    probe(o, "a").when_physics = [&](Probe&) { ++steps; };
    // A NaN added to the clock would stay there for good, and minus one second would leave a debt
    // of 50 fixed steps.
    for (float bad : {-1.f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
        e.step(bad);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(e.time().game_time(), 0.0);
    // One normal frame must give exactly one step, which shows that the bad times left nothing
    // behind in the accumulated time either.
    e.step(0.02f);
    EXPECT_EQ(steps, 1);
    EXPECT_NEAR(e.time().game_time(), 0.02, 1e-6);
}

TEST_F(Lifecycle, FrameHooksStillRunWhenTheScaleIsZero) {
    GameObject& o = e.create_object("A");
    probe(o, "a");
    take();
    e.time().set_time_scale(0.f);
    // No game time passes, so no physics step falls due, yet start-up does not wait for one and
    // still comes before the first frame hook.
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"a:start", "a:frame", "a:after"}));
}

TEST_F(Lifecycle, ObjectMadeInAFrameHookStartsBeforeItsFirstHookNotInsideTheMakingCall) {
    GameObject& maker = e.create_object("Maker");
    Probe& m = probe(maker, "m");
    bool made = false;
    m.when_frame = [&](Probe&) {
        // The hook runs in both frames below, but a second object would add its own lines to the
        // journal.
        if (made) return;
        made = true;
        GameObject& n = e.create_object("New");
        probe(n, "n");
        // Nothing but created / enabled happened inside the making call.
        EXPECT_EQ(journal.back(), "n:enabled");
        // The marker splits the journal: lines before it happened inside the making call, lines
        // after it once the hook went on. That is how "n:start" is shown to come later.
        journal.push_back("made");
    };
    e.step(0.02f);
    // The new object has missed this frame's physics and does not join the frame phase already
    // under way. It is started before the after-frame phase and takes part in that one, then gets
    // the full set in the next frame.
    EXPECT_EQ(take(), (J{"m:created", "m:enabled", "m:start", "m:physics", "m:frame", "n:created", "n:enabled",
                         "made", "n:start", "m:after", "n:after"}));
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"m:physics", "n:physics", "m:frame", "n:frame", "m:after", "n:after"}));
}

TEST_F(Lifecycle, ObjectMadeInAPhysicsStepStartsBeforeTheNextStep) {
    GameObject& maker = e.create_object("Maker");
    Probe& m = probe(maker, "m");
    bool made = false;
    m.when_physics = [&](Probe&) {
        if (made) return;
        made = true;
        // Made during the first of two steps, "n" is started between them. It gets physics in the
        // second step and the frame hook of the same frame.
        probe(e.create_object("New"), "n");
    };
    take();
    e.step(0.04f); // two steps
    EXPECT_EQ(take(), (J{"m:start", "m:physics", "n:created", "n:enabled", "n:start", "m:physics", "n:physics",
                         "m:frame", "n:frame", "m:after", "n:after"}));
}

TEST_F(Lifecycle, OnlyOverriddenHooksAreCalled) {
    // `hooks` is a bit mask of the hooks a type overrides. Comparing the whole mask, not just
    // testing one bit, also shows that no other hook is marked.
    EXPECT_EQ(engine::component_type_of<FrameOnly>().hooks, engine::bit(engine::Hook::frame));
    // A hook overridden in a base class counts for the derived type too.
    EXPECT_EQ(engine::component_type_of<InheritsFrame>().hooks, engine::bit(engine::Hook::frame));
    GameObject& o = e.create_object("A");
    auto* derived = o.add_component<InheritsFrame>();
    e.run_frames(3, 0.02f);
    EXPECT_EQ(derived->frames, 3);
}

TEST_F(Lifecycle, DisabledComponentGetsNoFrameHooksButKeepsItsSequences) {
    GameObject& o = e.create_object("A");
    Probe& p = probe(o, "a");
    // Start-up is over after this frame, so the later check can tell whether enabling again would
    // repeat it.
    e.step(0.02f);
    int ticks = 0;
    p.start_sequence([](int& n) -> engine::Sequence {
        for (;;) {
            ++n;
            co_await engine::next_frame();
        }
    }(ticks));
    take();
    // Starting the sequence has already counted once. Without the reset the three frames below
    // would end at 4, not 3.
    ticks = 0;

    p.set_enabled(false);
    e.run_frames(3, 0.02f);
    EXPECT_EQ(take(), (J{"a:disabled"}));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(p.is_active_and_enabled());

    p.set_enabled(true);
    e.step(0.02f);
    // Started once already: no second start-up.
    EXPECT_EQ(take(), (J{"a:enabled", "a:physics", "a:frame", "a:after"}));
}

TEST_F(Lifecycle, ComponentEnabledLaterStartsOnceThen) {
    GameObject& o = e.create_object("A");
    Probe& p = probe(o, "a");
    // Disabled before its first frame, the component still owes its start-up. The two frames pass
    // without it, and it comes in the first frame after enabling.
    p.set_enabled(false);
    e.run_frames(2, 0.02f);
    EXPECT_EQ(take(), (J{"a:created", "a:enabled", "a:disabled"}));

    p.set_enabled(true);
    e.step(0.02f);
    // Toggling after start-up gives a disabled and enabled pair, but the next frame goes straight
    // to physics.
    p.set_enabled(false);
    p.set_enabled(true);
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"a:enabled", "a:start", "a:physics", "a:frame", "a:after", "a:disabled", "a:enabled",
                         "a:physics", "a:frame", "a:after"}));
}

TEST_F(Lifecycle, ComponentDisabledInTheFileIsCreatedButNotEnabledOrStarted) {
    ASSERT_TRUE(e.scenes().load_text_now(
        R"({"objects": [{"name": "A", "components": [{"type": "CoreProbe", "label": "a", "enabled": false}]}]})", "t"));
    // The object is active, so its component is created, but a component disabled from the outset
    // gets neither the enabled hook nor, over two frames, a start-up.
    e.run_frames(2, 0.02f);
    EXPECT_EQ(take(), (J{"a:created"}));
}

} // namespace
} // namespace core_test

namespace core_test {
namespace {

TEST_F(Lifecycle, ComponentDestroyingItselfWhenCreatedDoesNotCostTheNextOneItsHooks) {
    GameObject& o = e.create_object("O");
    // With the object off, both probes wait and are then created in one pass by the activation
    // below. The first removes itself during that pass, which must not make the pass skip the
    // second. Since "a" goes before it was enabled, it gets no disabled line.
    o.set_active(false);
    probe(o, "a").when_created = [this](Probe& p) { e.destroy_now(p); };
    probe(o, "b");
    o.set_active(true);
    EXPECT_EQ(take(), (J{"a:created", "a:destroyed", "b:created", "b:enabled"}));
    e.step(0.02f);
    EXPECT_EQ(take(), (J{"b:start", "b:physics", "b:frame", "b:after"}));
}

TEST_F(Lifecycle, ObjectMadeUnderADyingObjectIsMadeAtTheTopLevel) {
    GameObject& o = e.create_object("O");
    engine::Ref<GameObject> debris;
    probe(o, "a").when_destroyed = [&](Probe& p) { debris = &e.create_object("Debris", &p.game_object()); };
    e.destroy(o);
    // destroy() only marks the object; the destroyed hook, and with it the making of the debris,
    // runs during this frame.
    e.step(0.02f);
    // The new object must outlive the one it was asked to go under. Its path is then plain
    // "Debris", not "O/Debris".
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->parent(), nullptr);
    EXPECT_EQ(debris->path(), "Debris");
    EXPECT_TRUE(e.log().contains("cannot be made under 'O', which is being destroyed"));
}

} // namespace
} // namespace core_test
