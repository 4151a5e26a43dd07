// Handles and destruction: when a target reads as gone, and what using a
// gone target does to the hook that tried.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"

namespace core_test {
namespace {

using engine::GameObject;
using engine::MissingReference;
using engine::Ref;

// GoogleTest builds a fresh fixture for each test, so the engine `e` starts new every time and no
// object or log line carries over.
struct Handles : ::testing::Test, EngineFixture {};

// Read through a handle while its type is only declared: what a header that
// forward-declares the types it refers to does.
class Later;
// Both methods are compiled while Later is still incomplete, so they may only compare, test and
// hand out the pointer. A Ref that needed the full type for any of these would fail to build here.
struct HoldsLater {
    Ref<Later> later;
    // Asks in both spellings. A false result therefore means that the comparison and the bool test
    // agree that the handle is set.
    bool gone() const { return later == nullptr || !later; }
    Later* raw() const { return later.get(); }
};
class Later : public engine::Component {};

TEST_F(Handles, WorkWithATypeDeclaredLater) {
    GameObject& o = e.create_object("Holder");
    HoldsLater h;
    EXPECT_TRUE(h.gone());
    h.later = o.add_component<Later>();
    EXPECT_FALSE(h.gone());
    EXPECT_EQ(h.raw(), o.get_component<Later>());
    // Converted while the component is still alive, so the base-typed handle has to notice the
    // destruction by itself.
    Ref<engine::Component> as_base = h.later;
    // Destroying the object takes its component along; neither handle is touched afterwards, yet
    // both must read null.
    e.destroy_now(o);
    EXPECT_TRUE(h.gone());
    EXPECT_TRUE(as_base == nullptr);
}

// The two flags span four cases: object or component, at once or deferred.
struct DestroyCase {
    const char* name;
    bool component; // else the object
    bool now;       // destroy_now, else destroy
};

// Test names in failure output instead of bytes.
[[maybe_unused]] void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }

class Destruction : public ::testing::TestWithParam<DestroyCase>, public EngineFixture {};

// The destruction is requested from another object's frame hook, and the handles are read twice:
// in that same hook right after the call, and again once the frame is over. Only the first reading
// may differ between `destroy` and `destroy_now`.
TEST_P(Destruction, HandleReadsNullOnceDestructionTakesEffect) {
    const DestroyCase& c = GetParam();
    GameObject& o = e.create_object("Victim");
    GameObject& child = e.create_object("Kid", &o);
    Probe& p = probe(o, "v");
    Ref<GameObject> obj(o), kid(child);
    Ref<Probe> comp(p);
    e.step(0.02f);

    bool seen_inside_frame = false;
    Probe& killer = probe(e.create_object("Killer"), "k");
    killer.when_frame = [&](Probe&) {
        if (c.component) {
            if (c.now) e.destroy_now(p);
            else e.destroy(p);
        } else {
            if (c.now) e.destroy_now(o);
            else e.destroy(o);
        }
        // Must be read here, inside the hook: after the step both kinds of destruction look the
        // same.
        seen_inside_frame = c.component ? comp != nullptr : obj != nullptr;
        killer.when_frame = nullptr;
    };
    e.step(0.02f);
    // A deferred target still reads as set for the rest of the hook; one destroyed at once already
    // reads null.
    EXPECT_EQ(seen_inside_frame, !c.now);
    EXPECT_TRUE(comp == nullptr);
    // Losing a component leaves its object alive, so for the component cases `obj` must still be
    // set.
    EXPECT_EQ(obj == nullptr, !c.component);
    EXPECT_EQ(kid == nullptr, !c.component); // children go with their object
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "v:destroyed"), 1);
    // `o` may be used only when the object survived. In the object cases the reference dangles by
    // now, so the check goes by name instead.
    if (c.component) EXPECT_EQ(o.get_component<Probe>(), nullptr);
    else EXPECT_EQ(e.find("Victim"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, Destruction,
                         ::testing::Values(DestroyCase{"object_end_of_frame", false, false},
                                           DestroyCase{"object_now", false, true},
                                           DestroyCase{"component_end_of_frame", true, false},
                                           DestroyCase{"component_now", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Four frames of 0.02 s make 0.08 s, short of the 0.1 s delay; the fifth frame that counts reaches
// it.
TEST_F(Handles, DelayedDestroyCountsGameSeconds) {
    GameObject& o = e.create_object("Later");
    Ref<GameObject> r(o);
    e.step(0.02f);
    e.destroy(o, 0.1f);
    e.run_frames(4, 0.02f);
    EXPECT_TRUE(r != nullptr);
    // Frozen time does not count.
    e.time().set_time_scale(0.f);
    // Fifty frames of 0.02 s are a full second, ten times the delay, so a countdown in unscaled
    // time would have destroyed the object here.
    e.run_frames(50, 0.02f);
    EXPECT_TRUE(r != nullptr);
    e.time().set_time_scale(1.f);
    e.step(0.02f);
    EXPECT_TRUE(r == nullptr);
}

// A handle that was never set and one whose target is gone both throw, but the message tells them
// apart: "(not set)" against "(destroyed)".
TEST_F(Handles, ArrowOnNullThrowsMissingReference) {
    Ref<GameObject> unset;
    EXPECT_THROW(unset->name(), MissingReference);
    GameObject& o = e.create_object("Gone");
    Ref<GameObject> gone(o);
    e.destroy_now(o);
    EXPECT_TRUE(gone == nullptr);
    EXPECT_FALSE(gone);
    // A try block rather than EXPECT_THROW, because the text of the exception is checked too; FAIL
    // covers the case where nothing is thrown.
    try {
        gone->name();
        FAIL() << "no throw";
    } catch (const MissingReference& err) {
        EXPECT_STREQ(err.what(), "GameObject (destroyed)");
    }
    try {
        Ref<Probe>()->Bump();
        FAIL() << "no throw";
    } catch (const MissingReference& err) {
        // Searched for rather than compared whole, since the type name may carry its namespace, as
        // in "core_test::Probe (not set)".
        EXPECT_NE(std::string(err.what()).find("Probe (not set)"), std::string::npos) << err.what();
    }
}

TEST_F(Handles, MissingReferenceStopsThatHookOnlyAndIsLoggedOnce) {
    GameObject& root = e.create_object("Level");
    Probe& broken = probe(e.create_object("Door", &root), "broken");
    probe(e.create_object("Lamp"), "fine");
    GameObject& key = e.create_object("Key");
    broken.target = Ref<GameObject>(key);
    int reached = 0;
    broken.when_frame = [&](Probe& self) {
        // Once the key is gone the arrow throws before the increment, so `reached` counts only the
        // runs that got to the end.
        self.target->set_tag("Used");
        ++reached;
    };
    // One frame with the key alive shows that the hook works, so the later failure can come only
    // from the destroyed target.
    e.step(0.02f);
    EXPECT_EQ(reached, 1);
    e.destroy_now(key);
    e.log().clear();
    journal.clear();

    e.step(0.02f);
    EXPECT_EQ(reached, 1);
    // The broken hook stopped; every other hook in the frame still ran.
    EXPECT_EQ(journal, (Journal{"broken:physics", "fine:physics", "broken:frame", "fine:frame", "broken:after",
                                "fine:after"}));
    ASSERT_EQ(e.log().lines().size(), 1u);
    EXPECT_EQ(e.log().lines()[0], "CoreProbe on 'Level/Door': missing reference: GameObject (destroyed)");
    // It is not switched off: the next frames try again, and say so once,
    // with the count, when the component goes.
    journal.clear();
    e.step(0.02f);
    e.step(0.02f);
    EXPECT_EQ(journal, (Journal{"broken:physics", "fine:physics", "broken:frame", "fine:frame", "broken:after",
                                "fine:after", "broken:physics", "fine:physics", "broken:frame", "fine:frame",
                                "broken:after", "fine:after"}));
    EXPECT_EQ(e.log().lines().size(), 1u) << "a repeat is counted, not logged";
    // The hook has failed in three frames by now: the first was logged, the other two only
    // counted. Destroying the component writes that count, hence "repeated 2 times".
    e.destroy_now(broken);
    ASSERT_EQ(e.log().lines().size(), 2u);
    EXPECT_EQ(e.log().lines()[1],
              "CoreProbe on 'Level/Door': missing reference: GameObject (destroyed) (repeated 2 times)");
}

// Once per component and message: another component, or another missing
// reference of the same one, is a line of its own; a scene unload reports
// the counts of the components it takes away.
TEST_F(Handles, MissingReferencesAreLoggedOncePerComponentAndMessage) {
    // A misses two references and B one. Over three frames that makes nine failures but only three
    // lines.
    Probe& a = probe(e.create_object("A"), "a");
    Probe& b = probe(e.create_object("B"), "b");
    a.when_frame = [](Probe& self) { self.target->set_tag("x"); };
    b.when_frame = [](Probe& self) { self.target->set_tag("x"); };
    // After-hooks run behind every frame hook, which is why A's second message is listed after B's
    // first.
    a.when_after = [](Probe& self) { ++self.buddy->count; };
    e.run_frames(3, 0.02f);
    EXPECT_EQ(e.log().lines(), (std::vector<std::string>{
                                   "CoreProbe on 'A': missing reference: GameObject (not set)",
                                   "CoreProbe on 'B': missing reference: GameObject (not set)",
                                   "CoreProbe on 'A': missing reference: core_test::Probe (not set)",
                               }));
    e.log().clear();
    // The counts come out grouped by component, both of A's before B's, and not in the order in
    // which the messages were first logged.
    e.destroy_scene_objects();
    EXPECT_EQ(e.log().lines(), (std::vector<std::string>{
                                   "CoreProbe on 'A': missing reference: GameObject (not set) (repeated 2 times)",
                                   "CoreProbe on 'A': missing reference: core_test::Probe (not set) (repeated 2 times)",
                                   "CoreProbe on 'B': missing reference: GameObject (not set) (repeated 2 times)",
                               }));
    // A component made later at the same place starts afresh.
    Probe& again = probe(e.create_object("A"), "a");
    // Path and message equal those of the first A, so a record kept by text instead of by
    // component would swallow this line.
    again.when_frame = [](Probe& self) { self.target->set_tag("x"); };
    e.log().clear();
    e.step(0.02f);
    EXPECT_EQ(e.log().lines().size(), 1u);
}

TEST_F(Handles, OtherExceptionsAreLoggedTheSameWay) {
    Probe& p = probe(e.create_object("Boom"), "p");
    // Any std::exception is caught at the hook, and its text follows the component and object path
    // in the log.
    p.when_start = [](Probe&) { throw std::runtime_error("bad ammo table"); };
    e.step(0.02f);
    EXPECT_TRUE(e.log().contains("CoreProbe on 'Boom': bad ammo table"));
    // Started all the same: frame hooks go on.
    journal.clear();
    e.step(0.02f);
    EXPECT_EQ(journal, (Journal{"p:physics", "p:frame", "p:after"}));
}

TEST_F(Handles, DestroyedHookRunsOnceForEveryComponentOfTheTree) {
    GameObject& a = e.create_object("A");
    probe(a, "a");
    GameObject& b = e.create_object("B", &a);
    probe(b, "b");
    GameObject& off = e.create_object("Off", &a);
    // Switched off before its probe is added, so that probe never comes to life and must get
    // neither a disabled nor a destroyed hook.
    off.set_active(false);
    probe(off, "never_created");
    e.step(0.02f);
    take();
    e.destroy(a);
    e.destroy(a); // twice is harmless
    e.step(0.02f);
    Journal j = take();
    // The destruction is deferred, so the usual frame hooks still write to the journal in this
    // step; only the two teardown hooks matter here.
    j.erase(std::remove_if(j.begin(), j.end(),
                           [](const std::string& s) { return s.find(":destroyed") == std::string::npos &&
                                                             s.find(":disabled") == std::string::npos; }),
            j.end());
    // Disabling sweeps the whole tree first, parent before child, and only then do the destroyed
    // hooks run in the same order.
    EXPECT_EQ(j, (Journal{"a:disabled", "b:disabled", "a:destroyed", "b:destroyed"}));
    EXPECT_EQ(e.object_count(), 0u);
}

} // namespace
} // namespace core_test
