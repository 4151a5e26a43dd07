#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/internal/dynamics_world.h"

namespace {

using engine::physics_internal::DynamicsWorld;

// A world of either kind with its own bodies: every fourth one static.
template <class World> struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape shape{0.5f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<bool> in;

    explicit Scene(int n) {
        for (int i = 0; i < n; ++i) {
            const float mass = i % 4 == 0 ? 0.f : 1.f;
            bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, &shape));
            bodies.back()->setUserIndex(i);
        }
        in.assign(bodies.size(), false);
    }
    ~Scene() {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (in[i]) world.removeRigidBody(bodies[i].get());
    }
    void toggle(size_t i, bool grouped) {
        btRigidBody* b = bodies[i].get();
        if (in[i]) world.removeRigidBody(b);
        else if (grouped) world.addRigidBody(b, 1, -1);
        else world.addRigidBody(b);
        in[i] = !in[i];
    }
    // The moving-body and object lists as body numbers, in order.
    std::vector<int> moving() {
        std::vector<int> out;
        for (int i = 0; i < world.getNonStaticRigidBodies().size(); ++i)
            out.push_back(world.getNonStaticRigidBodies()[i]->getUserIndex());
        return out;
    }
    // Bodies whose stored place is stale (removal would fall back to a search).
    int misplaced() {
        int out = 0;
        for (int i = 0; i < world.getNonStaticRigidBodies().size(); ++i)
            out += world.getNonStaticRigidBodies()[i]->getUserIndex3() != i;
        return out;
    }
    std::vector<int> objects() {
        std::vector<int> out;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i)
            out.push_back(world.getCollisionObjectArray()[i]->getUserIndex());
        return out;
    }
};

// Removal by stored place must leave both lists exactly as the searching
// removal does (the solver visits bodies in that order), and every listed
// body must know its place.
TEST(DynamicsWorld, AddAndRemoveKeepThePlainWorldsOrder) {
    constexpr int n = 40;
    Scene<btDiscreteDynamicsWorld> plain{n};
    Scene<DynamicsWorld> ours{n};
    std::mt19937 rng{11};
    for (int step = 0; step < 2000; ++step) {
        const size_t i = rng() % n;
        const bool grouped = rng() % 2 == 0;
        plain.toggle(i, grouped);
        ours.toggle(i, grouped);
        ASSERT_EQ(ours.moving(), plain.moving()) << "step " << step;
        ASSERT_EQ(ours.objects(), plain.objects()) << "step " << step;
        ASSERT_EQ(ours.misplaced(), 0) << "step " << step;
    }
    // Taking everything out, as unloading a scene does, empties both lists.
    for (size_t i = 0; i < n; ++i)
        if (ours.in[i]) ours.toggle(i, false);
    EXPECT_TRUE(ours.moving().empty());
    EXPECT_EQ(ours.world.getNumCollisionObjects(), 0);
}

} // namespace
