/*
 * Gives physics tests an engine of their own, short calls to fill it with colliders and bodies,
 * and a probe that notes contacts. A test adds objects, calls steps to run frames, then reads
 * positions, the probe's list or the recorded lines. Objects get a collider alone until body adds
 * a Rigidbody, so floors and posts stay static. The probe can also destroy objects in the middle
 * of a contact hook, which tests how the simulation copes with that.
 */
#pragma once
// A small scene built in code, stepped at 50 frames a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collision.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace physics_test {

using namespace engine;

// Records the contact hooks of its object; may destroy at once from inside
// the hook. `journal`, when set, outlives the probe.
struct ContactProbe : Component {
    struct Seen {
        std::string what; // "collision" or "trigger"
        std::string other;
        // Left at its defaults for a trigger, whose hook brings no contact details.
        Collision collision;
    };
    std::vector<Seen> seen;
    std::vector<std::string>* journal = nullptr;
    std::string destroy_when_touching; // an object name
    bool destroy_self_now = false;

    // Notes the contact before reacting, because the reaction may destroy the other object or this
    // probe.
    void on_collision_begin(const Collision& c) override {
        seen.push_back({"collision", c.game_object->name(), c});
        react("collision", *c.game_object);
    }
    void on_trigger_enter(Collider& c) override {
        seen.push_back({"trigger", c.game_object().name(), {}});
        react("trigger", c.game_object());
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& s : seen) n += s.what == what;
        return n;
    }

private:
    // The order matters: the journal needs both names, so it is written before anything is
    // destroyed, and the probe's own object goes last because no member may be touched after that.
    void react(const char* what, GameObject& other) {
        if (journal) journal->push_back(game_object().name() + " " + what + " " + other.name());
        if (!destroy_when_touching.empty() && other.name() == destroy_when_touching) engine().destroy_now(other);
        if (destroy_self_now) engine().destroy_now(game_object());
    }
};

struct PhysicsScene : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};

    PhysicsWorld& world() { return *e.system<PhysicsWorld>(); }
    // Fifty steps make one simulated second.
    void steps(int n) { e.run_frames(n, 0.02f); }

    GameObject& box(const std::string& name, vec3 position, vec3 size, GameObject* parent = nullptr) {
        GameObject& o = e.create_object(name, parent);
        o.set_position(position);
        o.add_component<BoxCollider>()->size = size;
        return o;
    }
    GameObject& sphere(const std::string& name, vec3 position, float radius) {
        GameObject& o = e.create_object(name);
        o.set_position(position);
        o.add_component<SphereCollider>()->radius = radius;
        return o;
    }
    Rigidbody& body(GameObject& o, float mass = 1.f) {
        auto* rb = o.add_component<Rigidbody>();
        rb->mass = mass;
        return *rb;
    }
    // The slab is 1 thick, so its centre lies 0.5 below the wanted top.
    GameObject& floor(float top = 0.f) { return box("Floor", {0.f, top - 0.5f, 0.f}, {40.f, 1.f, 40.f}); }

    std::vector<std::string> recorded() {
        std::vector<std::string> lines;
        read_recorder(e, "physics", lines);
        return lines;
    }
};

} // namespace physics_test
