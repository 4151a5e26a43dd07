#include "platform/animation/animation_event.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "tests/platform/core/core_probe.h"

namespace engine {
namespace {

// "Bits" starts switched off, as pieces shown when something breaks do; its
// first state is the moment it is shown.
constexpr const char* scene = R"({"name": "t", "objects": [
    {"name": "Counter", "components": [{"type": "CoreProbe"}]},
    {"name": "Holder", "children": [{"name": "Bits", "active": false, "components": [
        {"type": "Animator", "parameters": ["go: int"], "states": ["Burst", "Settle: go == 1"]},
        {"type": "AnimationEvent", "state": "Burst",
         "onEnter": [{"target": "Counter", "component": "CoreProbe", "operation": "Bump"}]},
        {"type": "AnimationEvent",
         "onEnter": [{"target": "Counter", "component": "CoreProbe", "operation": "Add", "argument": 1}]}]}]}]})";

TEST(AnimationEventTest, CallsRunOnEachEntryOfTheirStateFromTheMomentTheObjectIsShown) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(scene, "test", &error)) << error;
    auto& counter = *e.find("Counter")->get_component<core_test::Probe>();
    GameObject& bits = *e.find("Holder")->find_child("Bits");

    e.run_frames(3, 0.02f);
    EXPECT_EQ(counter.count, 0); // hidden: no animator runs

    bits.set_active(true);
    e.run_frames(2, 0.02f);
    EXPECT_EQ(counter.count, 1);
    EXPECT_FLOAT_EQ(counter.speed, 1.f);

    // Another state: only the event that hears every state runs.
    bits.get_component<Animator>()->set_integer("go", 1);
    e.run_frames(2, 0.02f);
    EXPECT_EQ(counter.count, 1);
    EXPECT_FLOAT_EQ(counter.speed, 2.f);

    // Shown again: the animator restarts in its first state.
    bits.set_active(false);
    e.run_frames(1, 0.02f);
    bits.set_active(true);
    e.run_frames(2, 0.02f);
    EXPECT_EQ(counter.count, 2);
    EXPECT_FLOAT_EQ(counter.speed, 3.f);
}

} // namespace
} // namespace engine
