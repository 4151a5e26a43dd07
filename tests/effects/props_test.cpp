/*
 * Checks how breakable props, doors, petrol cans, fireballs and melee hits change the scene when
 * damaged. Tests build a small scene from JSON, call the damage or contact methods directly, then
 * step frames of 0.02 s, so 50 frames make one second. Much of what is checked depends on timing:
 * some effects show within the call itself, while the removal of crates and cans shows after the
 * next frame. Sounds are counted from the audio system's event log.
 */
#include <gtest/gtest.h>

#include "weapons/crowbar_hit.h"
#include "effects/destory_simple.h"
#include "effects/destroy_object.h"
#include "weapons/flame_script.h"
#include "effects/petrol_can.h"
#include "effects/recyle_inst.h"
#include "effects/to_parent_connect.h"
#include "effects/timer_destroy.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_manager.h"
#include "tests/enemies/bunny_fixture.h"

namespace {

struct Props : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // A failed assertion leaves this helper but not the test that called it, so the loader's error
    // text is the first thing to read when later lookups fail too.
    void load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(json, "props test", &error)) << error;
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    std::string texture_of(const char* path, std::size_t material) {
        return e.find_path(path)->get_component<engine::MeshRenderer>()->material(material).mainTexture.name;
    }
    // Counts log lines by prefix since the last clear, so a clip whose name merely begins with the
    // given text would be counted as well.
    int sounds(const std::string& clip) {
        int n = 0;
        for (const auto& l : e.system<engine::AudioSystem>()->event_lines())
            n += l.starts_with("play " + clip);
        return n;
    }
};

// Both meshes have two materials so that tests can tell whether charring reached the second one.
// The piece and the fire start switched off, which lets a test see them being switched on.
std::string crate_json(int health) {
    return R"({"objects": [
        {"name": "Crate", "tag": "wood", "components": [
            {"type": "BoxCollider"}, {"type": "Rigidbody", "isKinematic": true},
            {"type": "destory_simple", "To_delte": ["Crate/Mesh"], "To_drop": ["Crate/Piece"],
             "active_skins": ["Crate/Mesh"], "destroy_colliders": ["Crate"], "break_sound": "beep",
             "Burned": "charred", "current_health": )" +
           std::to_string(health) + R"(, "fire_on_object": "Crate/Fire"}],
         "children": [
            {"name": "Mesh", "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["default", "default"]}]},
            {"name": "Piece", "active": false, "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["default", "default"]}]},
            {"name": "Fire", "active": false}]}]})";
}

// Burning takes 100 health per cycle, and the prop chars once its health is below half of the
// starting value. From 150 the first cycle leaves 50, under 75, so it chars; from 200 it leaves
// 100, which is exactly half, so it does not char until the second cycle.
TEST_F(Props, BurningPropCharsBelowHalfAndBreaks) {
    struct Case {
        int health;
        bool charred_after_first;
    };
    for (Case c : {Case{150, true}, Case{200, false}}) {
        SCOPED_TRACE(c.health);
        // Both cases share one engine, so without this the second case would also count the first
        // one's break sound.
        e.system<engine::AudioSystem>()->clear_events();
        load(crate_json(c.health));
        frames(1);
        auto* prop = e.find("Crate")->get_component<destory_simple>();
        ASSERT_EQ(prop->health, c.health);
        // Zero damage with the fire flag set: the hit itself costs nothing, and the health lost
        // afterwards comes from burning alone.
        prop->Receive_DMG(0, true);
        frames(2);
        EXPECT_TRUE(e.find_path("Crate/Fire")->active_self());
        EXPECT_EQ(prop->current_health, c.health - 100);
        EXPECT_EQ(texture_of("Crate/Mesh", 1) == "charred", c.charred_after_first);
        frames(51); // one frame plus 1 s: the second cycle
        // The crate is still there after the second cycle even when its health is already -50, and
        // goes during the third. The check is fatal because the next line reads through a pointer
        // to the crate's component.
        ASSERT_NE(e.find("Crate"), nullptr);
        EXPECT_EQ(prop->current_health, c.health - 200);
        EXPECT_EQ(texture_of("Crate/Mesh", 0), "charred");
        frames(51);
        EXPECT_EQ(e.find("Crate"), nullptr);
        // The piece is loose, switched on and charred.
        engine::GameObject* piece = e.find("Piece");
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->parent(), nullptr);
        EXPECT_EQ(texture_of("Piece", 1), "charred");
        EXPECT_EQ(sounds("beep"), 1);
    }
}

TEST_F(Props, PropBreaksOnlyBelowZero) {
    load(crate_json(30));
    frames(1);
    auto* prop = e.find("Crate")->get_component<destory_simple>();
    // 30 - 30 leaves exactly 0, which the prop survives; the later hit of 1 takes it to -1 and
    // breaks it.
    prop->Receive_DMG(30, false);
    frames(1);
    ASSERT_NE(e.find("Crate"), nullptr);
    EXPECT_FALSE(prop->already_fire);
    prop->Receive_DMG(1, false);
    // Its colliders leave with it at the end of the frame: a second hit in
    // the same frame still meets it and breaks it again, with its own sound.
    EXPECT_NE(e.find("Crate")->get_component<engine::BoxCollider>(), nullptr);
    prop->Receive_DMG(1, false);
    EXPECT_EQ(sounds("beep"), 2);
    frames(1);
    EXPECT_EQ(e.find("Crate"), nullptr);
    EXPECT_NE(e.find("Piece"), nullptr);
}

// The door body has strength 20 and its glass 5, counted separately. The pane passes its hits on
// to the door named in its aim_object, so glass damage can be given through the pane or straight
// to the door.
std::string door_json(bool breakable) {
    return R"({"objects": [
        {"name": "Door", "tag": "wood_door", "components": [
            {"type": "BoxCollider", "size": [1, 2, 0.1]}, {"type": "Rigidbody"}, {"type": "HingeJoint", "axis": [0, 1, 0]},
            {"type": "destroy_object", "strenght": 20, "glass_strenght": 5, "is_door": true,
             "break_able": )" +
           std::string(breakable ? "true" : "false") + R"(, "connected_glass": true,
             "break_pieces": ["Door/Plank"], "to_disaper": ["Door"], "break_pieces_glass": ["Door/Shard"],
             "to_disaper_glass": ["Door/Pane", "Door/left"], "door_without_glass": "Door/Frame", "glass_breaks": "beep"}],
         "children": [
            {"name": "Pane", "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "quad"}, {"type": "to_parent_connect", "aim_object": "Door"}]},
            {"name": "left", "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "quad"}]},
            {"name": "Frame", "active": false},
            {"name": "Plank", "active": false},
            {"name": "Shard", "active": false}]}]})";
}

// With break_able off, the door body comes loose instead of falling apart. Both strengths follow
// the same rule: reaching 0 holds, and going below it breaks.
TEST_F(Props, DoorLosesItsGlassThenItsHinge) {
    load(door_json(false));
    frames(1);
    e.find_path("Door/Pane")->get_component<to_parent_connect>()->hitted_glass(5);
    EXPECT_NE(e.find_path("Door/Pane")->get_component<engine::BoxCollider>(), nullptr); // 0 holds
    e.find_path("Door/Pane")->get_component<to_parent_connect>()->hitted_glass(1);
    // The glass goes from 0 to -1 here. The pane's components are gone as soon as the call
    // returns, with no frame run in between, unlike the crate's collider, which stays until the
    // frame ends.
    EXPECT_EQ(e.find_path("Door/Pane")->get_component<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(e.find_path("Door/Pane")->get_component<engine::MeshRenderer>(), nullptr);
    // The frame's collider survives; its mesh does not.
    EXPECT_NE(e.find_path("Door/left")->get_component<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(e.find_path("Door/left")->get_component<engine::MeshRenderer>(), nullptr);
    EXPECT_TRUE(e.find_path("Door/Shard")->active_self());
    EXPECT_TRUE(e.find_path("Door/Frame")->active_self());
    EXPECT_EQ(sounds("beep"), 1);

    auto* door = e.find("Door")->get_component<destroy_object>();
    // The second argument chooses what is hit: false for the door body, true for its glass. 20 -
    // 20 leaves 0, so the hinge stays and so does the tag.
    door->Input_damage(20, false);
    EXPECT_NE(e.find("Door")->get_component<engine::HingeJoint>(), nullptr);
    EXPECT_EQ(e.find("Door")->tag(), "wood_door");
    door->Input_damage(1, false);
    EXPECT_EQ(e.find("Door")->get_component<engine::HingeJoint>(), nullptr);
    // Losing the hinge also changes the tag, so code that looks for wood_door no longer matches
    // this object.
    EXPECT_EQ(e.find("Door")->tag(), "wood");
    // Every further glass hit plays the glass sound again.
    door->Input_damage(1, true);
    EXPECT_EQ(sounds("beep"), 2);
}

TEST_F(Props, BreakableDoorFallsToPiecesWithItsGlass) {
    load(door_json(true));
    frames(1);
    // 25 against a strength of 20 breaks the body in one hit. No glass damage is given, yet the
    // shard is switched on, because the connected glass breaks along with the body.
    e.find("Door")->get_component<destroy_object>()->Input_damage(25, false);
    EXPECT_EQ(e.find("Door")->get_component<engine::HingeJoint>(), nullptr);
    EXPECT_EQ(e.find("Door")->get_component<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(e.find_path("Door/Plank")->active_self());
    EXPECT_TRUE(e.find_path("Door/Shard")->active_self());
    frames(1);
    EXPECT_EQ(e.find_path("Door/Frame"), nullptr);
}

// Damage of 100 is far above both strengths, so the cleared is_door flag is what keeps the hinge
// in place and the shard switched off.
TEST_F(Props, DoorFlagOffMakesBreakingDoNothing) {
    load(door_json(true));
    frames(1);
    auto* door = e.find("Door")->get_component<destroy_object>();
    door->is_door = false;
    door->Input_damage(100, false);
    door->Input_damage(100, true);
    EXPECT_NE(e.find("Door")->get_component<engine::HingeJoint>(), nullptr);
    EXPECT_FALSE(e.find_path("Door/Shard")->active_self());
}

// The floor's top is at -0.5 + 0.5 = 0 and the can's underside at 0.4 - 0.4 = 0, so the can starts
// out resting on the floor.
std::string can_json(int fireballs, bool straight) {
    return R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Can", "tag": "petrol", "position": [0, 0.4, 0], "components": [
            {"type": "BoxCollider", "size": [0.4, 0.8, 0.4]},
            {"type": "petrol_can", "fire_ball": "Fireball", "force": 50, "fireball_count": )" +
           std::to_string(fireballs) + R"(, "explosion": "beep", "Audio_on": "Sound_Carrier", "Straight_start": )" +
           (straight ? "true" : "false") + "}]}]}";
}

// Fireballs are spawned at the root under one shared name, so they have to be counted; a lookup by
// name yields a single object.
int count_roots(engine::Engine& e, const char* name) {
    int n = 0;
    for (engine::GameObject* r : e.root_objects()) n += r->name() == name;
    return n;
}

// The can stays until the frame ends, so a second call in the same frame runs the whole explosion
// again: 3 + 3 fireballs in one list and two sounds.
TEST_F(Props, CanHitTwiceExplodesTwice) {
    load(can_json(3, false));
    frames(1);
    auto* can = e.find("Can")->get_component<petrol_can>();
    can->explosion_on();
    can->explosion_on();
    EXPECT_EQ(can->f_balls.size(), 6u);
    EXPECT_EQ(count_roots(e, "Fireball"), 6);
    EXPECT_EQ(can->f_balls[0]->get_component<timer_destroy>()->ticks, 200);
    EXPECT_EQ(sounds("beep"), 2);
    frames(1);
    EXPECT_EQ(e.find("Can"), nullptr);
}

TEST_F(Props, StraightStartCanGoesOffAloneAndSkipsRemovedFireballs) {
    load(can_json(2, true));
    frames(4); // 0.05 s
    auto* can = e.find("Can")->get_component<petrol_can>();
    EXPECT_EQ(can->f_balls.size(), 2u);
    // 110 frames are 2.2 s, enough for the two-second timers on the fireballs to run out.
    frames(110); // the first fireballs are gone 2 s after their start-up
    EXPECT_EQ(count_roots(e, "Fireball"), 0);
    can->explosion_on();
    // The list keeps its two entries for the removed fireballs and gains two new ones, so it holds
    // 4 while just 2 exist in the scene. The explosion has to step over the dead entries, which
    // the log check at the end confirms.
    EXPECT_EQ(can->f_balls.size(), 4u);
    EXPECT_EQ(count_roots(e, "Fireball"), 2);
    frames(1);
    EXPECT_NE(e.find("Can"), nullptr); // a straight-start can stays
    EXPECT_FALSE(e.log().contains("Missing"));
}

// An empty fireball list must not cut the explosion short before the sound and the can's removal.
TEST_F(Props, CanWithoutFireballsStillBangsAndGoes) {
    load(can_json(0, false));
    frames(1);
    e.find("Can")->get_component<petrol_can>()->explosion_on();
    EXPECT_EQ(sounds("beep"), 1);
    frames(1);
    EXPECT_EQ(e.find("Can"), nullptr);
}

// Contact hooks are fed by hand: the rules matter here, not the simulation.
engine::Collision contact_with(engine::GameObject& other, engine::vec3 point) {
    engine::Collision c;
    c.collider = other.get_component<engine::Collider>();
    c.game_object = &other;
    c.rigidbody = other.get_component<engine::Rigidbody>();
    // One contact with an upward normal serves all callers; they vary the object hit and the
    // point.
    c.contacts.push_back({point, {0, 1, 0}});
    return c;
}

struct MeleeAndFire : bunny_test::BunnyScene {};

TEST_F(MeleeAndFire, FireballSetsAMonsterOnFireDealsAHundredAndSticks) {
    load(bunny_test::arena_json("," + bunny_test::bunny_json("Bunny", "[0, 0, 0]", 100)));
    frames(1);
    std::string error;
    engine::TemplateRef fire = e.scenes().find_template("Fireball", error);
    ASSERT_TRUE(fire) << error;
    engine::GameObject& fb = *e.instantiate(fire, {0, 2, 0}, engine::quat_identity);
    engine::GameObject& sphere = *fb.find_child("Sphere");
    // The contact names the Body child, yet the burning and the damage land on the monster above
    // it: 100 - 100 = 0, which does not kill it.
    sphere.get_component<flame_script>()->on_collision_begin(contact_with(*e.find_path("Bunny/Body"), {0, 1, 0}));
    EXPECT_TRUE(bunny().in_burning);
    EXPECT_EQ(bunny().health, 0);
    EXPECT_TRUE(sphere.get_component<engine::Rigidbody>()->isKinematic);
    // Stalled at 0: the burn's first tick never comes.
    frames(50);
    EXPECT_EQ(bunny().health, 0);
    EXPECT_FALSE(bunny().already_died);
}

// The head multiplies twice, 5 x 4 x 2 = 40, taking health from 100 to 60. The body takes the
// plain 5, leaving 55.
TEST_F(MeleeAndFire, MeleeOnTheHeadIsFourTimesThenDoubled) {
    load(bunny_test::arena_json("," + bunny_test::bunny_json("Bunny", "[0, 0, 0]", 100) + R"(,
        {"name": "Pool", "tag": "rycle", "components": [{"type": "recyle_inst", "blood_particle": ["Blood"]}]},
        {"name": "Blood", "components": [{"type": "ParticleSystem", "playOnAwake": false}, {"type": "AudioSource", "playOnAwake": false, "clip": "beep"}]},
        {"name": "Axe", "position": [0, 1, -1], "components": [{"type": "crowbar_hit", "dmg": 5}]})"));
    frames(1);
    auto* axe = e.find("Axe")->get_component<crowbar_hit>();
    axe->on_collision_begin(contact_with(*e.find_path("Bunny/Head"), {0, 1.1f, -0.2f}));
    EXPECT_EQ(bunny().health, 60); // 4 x 5, doubled by the head
    axe->on_collision_begin(contact_with(*e.find_path("Bunny/Body"), {0, 0.5f, -0.3f}));
    EXPECT_EQ(bunny().health, 55);
    // The pool holds a single blood effect, so the second hit reuses it and its position is that
    // of the latest contact.
    EXPECT_NEAR(glm::distance(e.find("Blood")->position(), engine::vec3(0, 0.5f, -0.3f)), 0.f, 1e-5f);
}

} // namespace
