/*
 * Writes scenes as JSON text and runs them in a real engine for the monster tests. bunny_json
 * gives one monster object, arena_json puts the world around it, and BunnyScene loads the joined
 * text, steps it and fetches components by path. A test has to load first, because bunny, part and
 * param use the object they look up straight away.
 */
#pragma once
// A floor, the two registries, two targets and one monster with a body and
// a head part, stepped at 50 frames a second.
#include <gtest/gtest.h>

#include <string>

#include "enemies/bunny_receive_dmg.h"
#include "enemies/killer_bunny.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace bunny_test {

// The name is pasted into each path the components refer to, so a monster of another name points
// at its own parts. The position is JSON text such as "[0, 0, 0]", and nothing is escaped. Tests
// work out their sums from the head's break force of 30 here.
inline std::string bunny_json(const std::string& name, const std::string& position, int health) {
    return R"({"name": ")" + name + R"(", "position": )" + position + R"(, "components": [
        {"type": "NavMeshAgent", "speed": 2},
        {"type": "Animator", "parameters": ["legs: int", "corp: int", "head: int", "mouth: int"]},
        {"type": "killer_bunny", "agent": ")" + name + R"(", "walk_speed": 2, "hit_range": 1.5,
         "head": ")" + name + R"(/Head", "health": )" + std::to_string(health) + R"(,
         "bones": [")" + name + R"(/Body", ")" + name + R"(/Head"], "ani": ")" + name + R"(",
         "Audio_spawn": "Sound_Carrier", "Bunny_sound": "beep", "fire_burning": ")" + name + R"(/Fire",
         "main_skin": ")" + name + R"(/Skin", "burning_skin": "charred"}],
      "children": [
        {"name": "Body", "tag": "body", "position": [0, 0.5, 0], "components": [
            {"type": "BoxCollider", "size": [0.6, 0.8, 0.6]}, {"type": "Rigidbody", "isKinematic": true},
            {"type": "bunny_receive_dmg", "bunny_main": ")" + name + R"("}]},
        {"name": "Head", "tag": "body", "position": [0, 1.1, 0], "components": [
            {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}, {"type": "Rigidbody", "isKinematic": true},
            {"type": "bunny_receive_dmg", "is_head": true, "head_break_force": 30,
             "If_head_then_parts": ")" + name + R"(/HeadBits", "killer_buny_without_head": ")" + name + R"(/Headless",
             "main_bunny_skin": ")" + name + R"(/Skin", "bunny_main": ")" + name + R"("}]},
        {"name": "Skin", "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["default"]}]},
        {"name": "Headless", "active": false},
        {"name": "HeadBits", "active": false},
        {"name": "Fire", "active": false}]})";
}

// The extra objects follow P2 directly, so a text that is not empty must begin with a comma. The
// targets are a JSON array, and their order matters when two are equally far away.
inline std::string arena_json(const std::string& extra_objects, const std::string& targets = R"(["P1", "P2"])") {
    return R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40], "walkable": true}]},
        {"name": "Registry", "tag": "targets", "components": [{"type": "targets_for_bunny", "bunny_targets": )" +
           targets + R"(}]},
        {"name": "props_active", "components": [{"type": "find_destory_able_props"}]},
        {"name": "P1", "position": [6, 0, 0]},
        {"name": "P2", "position": [-9, 0, 0]})" +
           extra_objects + "]}";
}

struct BunnyScene : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so each one starts with its own engine,
    // in-memory preferences and the same seed.
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};

    void load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(json, "bunny test", &error)) << error;
    }
    // One step is 0.02 s, so frames(50) is one second of play.
    void frames(int n) { e.run_frames(n, 0.02f); }
    killer_bunny& bunny(const char* name = "Bunny") { return *e.find_path(name)->get_component<killer_bunny>(); }
    bunny_receive_dmg& part(const char* path) { return *e.find_path(path)->get_component<bunny_receive_dmg>(); }
    // Reads the live Animator, which a monster loses on death, so call it only while the monster
    // lives.
    int param(const char* name, const char* bunny_name = "Bunny") {
        return e.find_path(bunny_name)->get_component<engine::Animator>()->get_integer(name);
    }
};

} // namespace bunny_test
