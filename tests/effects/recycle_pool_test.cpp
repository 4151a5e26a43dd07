/*
 * Checks the ring that hands out pooled effect slots, first as plain arithmetic and then through
 * the pool component that uses it. A step takes a one-based counter and a slot count, gives the
 * slots to use and moves the counter on. The pool then places and turns the objects in those slots
 * and, for the kinds that play, starts their particles and sound. The ring tests need no engine;
 * the pool tests load a small scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/recycle_ring.h"
#include "effects/recyle_inst.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/scene_manager.h"

namespace {

// Collects the slots handed out by successive calls. The counter is taken by reference so that the
// caller can check where it ended up.
std::vector<std::vector<int>> run_calls(int n, int& counter, int calls) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < calls; ++i) {
        RingUse u = recycle_ring_step(counter, n);
        // Just the first count entries of slots belong to this step, so the rest are left out of
        // the comparison.
        out.emplace_back(u.slots.begin(), u.slots.begin() + u.count);
    }
    return out;
}

TEST(RecycleRing, SlotsUsedPerCallAndCounterAfter) {
    struct Case {
        int n, counter, calls;
        std::vector<std::vector<int>> used;
        int counter_after;
    };
    // The slot used is the counter minus 1, and the step that reaches the next-to-last slot also
    // uses the last one and wraps. With n = 4, counters 1 and 2 give slots 0 and 1, counter 3
    // gives slots 2 and 3 and returns to 1, and the fourth call gives slot 0 again, leaving 2.
    const Case cases[] = {
        {4, 1, 4, {{0}, {1}, {2, 3}, {0}}, 2},
        {1, 1, 3, {{0}, {0}, {0}}, 1},
        {2, 1, 2, {{0, 1}, {0, 1}}, 1},
        {3, 1, 3, {{0}, {1, 2}, {0}}, 2},
        {5, 6, 2, {{}, {}}, 6},    // above n: the kind is stuck
        {3, 0, 1, {{0}}, 2},       // 0 is taken as 1, never slot -1
        {3, -4, 1, {{0}}, 2},
        {0, 1, 1, {{}}, 1},        // no slots at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " counter=" << c.counter);
        int counter = c.counter;
        EXPECT_EQ(run_calls(c.n, counter, c.calls), c.used);
        EXPECT_EQ(counter, c.counter_after);
    }
}

// Starting from 1, the counter has to stay within 1 to n, because counter minus 1 is used as a
// slot index. Fifty steps take even the largest ring here round many times.
TEST(RecycleRing, CounterStaysInRange) {
    for (int n = 1; n <= 6; ++n) {
        int counter = 1;
        for (int i = 0; i < 50; ++i) {
            recycle_ring_step(counter, n);
            ASSERT_GE(counter, 1);
            ASSERT_LE(counter, n);
        }
    }
}

// A pool of three stone effects, two wood effects and one decal.
struct Pool : ::testing::Test {
    // Slot counts of 3, 2 and 1 cover a normal cycle, a ring that uses both slots on every call,
    // and a ring with a single slot.
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    recyle_inst* pool = nullptr;

    void SetUp() override {
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
            {"name": "Pool", "tag": "rycle", "components": [{"type": "recyle_inst",
                "stone_particles": ["Fx/S0", "Fx/S1", "Fx/S2"], "stone_particles_count": 1,
                "wood_particles": ["Fx/W0", "Fx/W1"], "wood_particles_count": 1,
                "blood_decals": ["Fx/D0"], "blood_decals_count": 1}]},
            {"name": "Fx", "children": [
                {"name": "S0", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]},
                {"name": "S1", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]},
                {"name": "S2", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]},
                {"name": "W0", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]},
                {"name": "W1", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]},
                {"name": "D0", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]}
            ]}]})",
                                             "pool"));
        e.run_frames(1, 0.02f);
        pool = e.find("Pool")->get_component<recyle_inst>();
    }
    engine::GameObject& slot(const char* path) { return *e.find_path(path); }
    // True when particles and sound are both running, so a false result does not prove that both
    // are silent.
    bool playing(const char* path) {
        return slot(path).get_component<engine::ParticleSystem>()->is_playing() &&
               slot(path).get_component<engine::AudioSource>()->is_playing();
    }
};

TEST_F(Pool, LastCallOfACyclePlaysTwoSlotsAtOnePoint) {
    pool->stone_particle_new({1, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(playing("Fx/S0"));
    EXPECT_FALSE(playing("Fx/S1"));
    // The counter is 2 of 3 here, so this call takes slots 1 and 2 together and puts both at its
    // own point, then the counter returns to 1.
    pool->stone_particle_new({2, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(playing("Fx/S1"));
    EXPECT_TRUE(playing("Fx/S2"));
    EXPECT_NEAR(glm::distance(slot("Fx/S1").position(), engine::vec3(2, 0, 0)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(slot("Fx/S2").position(), engine::vec3(2, 0, 0)), 0.f, 1e-5f);
    // Forward turned along the (unnormalised) direction.
    EXPECT_NEAR(glm::distance(slot("Fx/S2").forward(), engine::vec3(1, 0, 0)), 0.f, 1e-4f);
    EXPECT_EQ(pool->stone_particles_count, 1);
}

TEST_F(Pool, KindsKeepTheirOwnCounters) {
    pool->stone_particle_new({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(pool->stone_particles_count, 2);
    EXPECT_EQ(pool->wood_particles_count, 1);
    // Two slots make a one-call cycle: both wood effects play and the wood counter wraps, while
    // the stone counter stays at 2.
    pool->wood_particle_new({0, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(playing("Fx/W0"));
    EXPECT_TRUE(playing("Fx/W1"));
    EXPECT_EQ(pool->stone_particles_count, 2);
}

TEST_F(Pool, DecalIsPlacedAndTurnedButNothingPlays) {
    // The direction has length 2, but the decal's forward comes out as the unit vector (0, -1, 0).
    pool->blood_decal_new({3, 4, 5}, {0, -2, 0});
    EXPECT_NEAR(glm::distance(slot("Fx/D0").position(), engine::vec3(3, 4, 5)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::distance(slot("Fx/D0").forward(), engine::vec3(0, -1, 0)), 0.f, 1e-4f);
    // Particles and sound are checked one by one, since the combined helper would also report
    // false if just one of them were running.
    EXPECT_FALSE(slot("Fx/D0").get_component<engine::ParticleSystem>()->is_playing());
    EXPECT_FALSE(slot("Fx/D0").get_component<engine::AudioSource>()->is_playing());
}

// The scene gives this kind no slots, so the call must leave its counter at 1 and touch no object.
TEST_F(Pool, KindWithoutSlotsDoesNothing) {
    pool->metall_particle_new({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(pool->metall_particles_count, 1);
    EXPECT_FALSE(e.log().contains("error"));
}

} // namespace
