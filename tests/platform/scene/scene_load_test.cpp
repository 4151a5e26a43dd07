// Building scenes from JSON: every field kind, references resolved after
// every object exists, one clear line per error, and what a load keeps.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"

namespace core_test {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::vec3;

// A temp assets root with an index, two scenes, a broken one and a template,
// written before the engine reads the index.
struct SceneFiles {
    // The engine must find these files when it is constructed, so they are written in a
    // constructor body that runs before any member of a derived fixture is set up. "Missing" is
    // listed in the index but its file is deliberately not written. "Broken" is valid JSON whose
    // first object is fine and whose second has a reference that cannot resolve, which lets a test
    // see whether the good half was left behind.
    SceneFiles() {
        dir.write("scenes/scenes.json", R"({"first": "First", "scenes": {
            "First": "first.json", "Second": "second.json", "Broken": "broken.json", "Missing": "missing.json"}})");
        dir.write("scenes/first.json", R"({"name": "First", "objects": [
            {"name": "Keep", "components": [{"type": "CoreProbe", "label": "keep"}]},
            {"name": "Old", "components": [{"type": "CoreProbe", "label": "old"}],
             "children": [{"name": "Leaf", "components": [{"type": "CoreProbe", "label": "leaf"}]}]}
        ]})");
        dir.write("scenes/second.json", R"({"name": "Second", "objects": [
            {"name": "New", "components": [{"type": "CoreProbe", "label": "new"}]}]})");
        dir.write("scenes/broken.json", R"({"objects": [
            {"name": "Half", "components": [{"type": "CoreProbe", "label": "half"}]},
            {"name": "Bad", "components": [{"type": "CoreProbe", "target": "Nowhere"}]}]})");
        dir.write("templates/Shell.json", R"({"name": "Shell", "components": [{"type": "CoreProbe", "count": 3}]})");
    }
    // As a member of a base class, the folder is created before the engine in Scenes and removed
    // after that engine is gone.
    TempDir dir;
};

// Base classes are constructed before members, so the index is on disk by the time f starts its
// engine. Moving the files into a member declared after f would start the engine on an empty
// folder.
struct Scenes : ::testing::Test, SceneFiles {
    // Compares whole journal lines of the form "label:event", so "old:frame" is not confused with
    // "leaf:frame". The count runs from the last take(), which empties the journal.
    int count(const std::string& line) const {
        return static_cast<int>(std::count(f.journal.begin(), f.journal.end(), line));
    }
    EngineFixture f{dir.path()};
    // A shorthand for the engine inside f. It must stay below f, because members are initialised
    // in the order they are declared.
    engine::Engine& e = f.e;
};

TEST_F(Scenes, EveryObjectKeyAndFieldKindIsRead) {
    // Player comes first and refers to "Level/Door", which appears later in the text, so a loader
    // that resolved references while reading would fail here. Level is inactive, which also tests
    // references and calls into a part of the tree that is switched off.
    const char* text = R"({"name": "Showcase", "objects": [
        {"name": "Player", "tag": "Player", "layer": "Ignore Raycast", "position": [1, 2, 3],
         "rotation": [30, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "CoreProbe", "label": "p", "count": 4, "speed": 2.5, "flag": true,
                         "offset": [0, 1, 0], "turn": [0, 90, 0], "tint": [1, 0, 0], "target": "Level/Door",
                         "buddy": "Level/Door", "targets": ["Level", "Player", null], "spawn": "Shell",
                         "mesh": "cube",
                         "onUse": [{"target": "Level/Door", "component": "CoreProbe", "operation": "Add",
                                    "argument": 1.5},
                                   {"target": "Level/Door", "component": "CoreProbe", "operation": "Bump"}]},
                        {"type": "CoreOther", "enabled": false, "value": -1}]},
        {"name": "Level", "layer": 5, "active": false,
         "children": [{"name": "Door", "components": [{"type": "CoreProbe", "label": "door"}]}]}
    ]})";
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(text, "showcase.json", &error)) << error;
    EXPECT_EQ(e.scenes().current_scene(), "Showcase");

    GameObject* player = e.find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_EQ(player->layer(), engine::layer_ignore_raycast);
    EXPECT_EQ(player->position(), vec3(1, 2, 3));
    // Angles are compared with a tolerance because they come back from a stored rotation with
    // rounding error, unlike the position and scale above and below, which must match exactly.
    EXPECT_NEAR(glm::distance(player->euler_angles(), vec3(30, 90, 0)), 0.f, 1e-3f);
    EXPECT_EQ(player->local_scale(), vec3(2, 2, 2));

    GameObject* level = e.find_path("Level");
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->active_self());
    EXPECT_EQ(level->layer(), 5);
    GameObject* door = e.find_path("Level/Door");
    ASSERT_NE(door, nullptr);

    auto* p = player->get_component<Probe>();
    EXPECT_EQ(p->label, "p");
    EXPECT_EQ(p->count, 4);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->offset, vec3(0, 1, 0));
    // Turns a vector instead of comparing quaternions, since q and -q are the same rotation. [0,
    // 90, 0] is a quarter turn about Y, which takes +Z to +X.
    EXPECT_NEAR(glm::distance(p->turn * vec3(0, 0, 1), vec3(1, 0, 0)), 0.f, 1e-5f);
    EXPECT_EQ(p->tint, engine::vec4(1, 0, 0, 1)); // alpha defaults to 1
    EXPECT_EQ(p->target.get(), door);              // an inactive target is still a target
    EXPECT_EQ(p->buddy.get(), door->get_component<Probe>());
    // The null in the list keeps its place as an empty reference; dropping it would shift the
    // index of whatever follows.
    ASSERT_EQ(p->targets.size(), 3u);
    EXPECT_EQ(p->targets[0].get(), level);
    EXPECT_EQ(p->targets[1].get(), player);
    EXPECT_TRUE(p->targets[2] == nullptr);
    ASSERT_TRUE(p->spawn);
    // The 3 comes from templates/Shell.json, which shows that the name was resolved to the
    // template's own object tree and that its fields were read.
    EXPECT_EQ(p->spawn.root->get_component<Probe>()->count, 3);
    ASSERT_TRUE(p->mesh);
    // Six faces of two triangles each.
    EXPECT_EQ(p->mesh->triangle_count(), 12u);

    auto* other = player->get_component<Other>();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->enabled());
    EXPECT_FLOAT_EQ(other->value, -1.f);

    // Both bindings run: Add carries its 1.5 to Door's speed and Bump raises Door's count to 1.
    // Door sits under an inactive parent, so operations reach a component whose created hook has
    // not run.
    p->onUse.invoke();
    EXPECT_FLOAT_EQ(door->get_component<Probe>()->speed, 1.5f);
    EXPECT_EQ(door->get_component<Probe>()->count, 1);
    // Inactive parent: its child was not created.
    EXPECT_EQ(count("door:created"), 0);
    // The counterpart to the line above: the hook did run, exactly once, for an object that is
    // active, so the zero is not just an empty journal.
    EXPECT_EQ(count("p:created"), 1);
}

TEST_F(Scenes, BindingsPassVectorsBooleansAndSeveralArgumentsAndListsHoldRecords) {
    // The first two bindings differ in how values are given. Aim takes one vector, so its [1, 2,
    // 3] is a single "argument"; Place takes two values, so "arguments" is a list whose first
    // element is itself a list.
    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
        {"name": "Button", "components": [{"type": "CoreProbe", "onUse": [
            {"target": "Box", "component": "CoreProbe", "operation": "Aim", "argument": [1, 2, 3]},
            {"target": "Box", "component": "CoreProbe", "operation": "Place", "arguments": [[4, 5, 6], true]},
            {"target": "Box", "component": "CoreProbe", "operation": "Total"}]}]},
        {"name": "Box", "components": [{"type": "CoreProbe",
            "shots": [{"pos": [1, 2, 3], "dmg": 7}, {"dmg": 2}, {}]}]}]})",
                                         "bindings.json"));
    Probe* button = e.find("Button")->get_component<Probe>();
    Probe* box = e.find("Box")->get_component<Probe>();
    button->onUse.invoke(button);
    // The offset ends as the vector given to Place, the second binding, and not as Aim's [1, 2,
    // 3]. The flag shows that the second value of the list arrived too.
    EXPECT_EQ(box->offset, vec3(4, 5, 6));
    EXPECT_TRUE(box->flag);

    // A member left out keeps what a new entry starts with.
    ASSERT_EQ(box->shots.size(), 3u);
    EXPECT_EQ(box->shots[0].pos, vec3(1, 2, 3));
    EXPECT_EQ(box->shots[0].dmg, 7);
    EXPECT_EQ(box->shots[1].pos, vec3(0, 0, 0));
    // The -1 cannot come from the file, since the third entry is {}. It is the record's own
    // starting value; filling new entries with zeroes would give 0 here.
    EXPECT_EQ(box->shots[2].dmg, -1);

    // Both read back as they are written.
    const engine::ComponentType& type = engine::component_type_of<Probe>();
    // The field description belongs to the type, not to an object, so address() is needed to find
    // the value inside a particular Probe. field() gives a pointer, and the name must be one the
    // type has, because it is dereferenced unchecked.
    const engine::FieldInfo& on_use = *type.field("onUse");
    const nlohmann::json calls = engine::field_to_json(on_use, on_use.address(*button));
    EXPECT_EQ(calls[0]["argument"], nlohmann::json::parse("[1, 2, 3]"));
    EXPECT_EQ(calls[1]["arguments"], nlohmann::json::parse("[[4, 5, 6], true]"));
    // The loader refuses an argument on an operation that takes none, so writing even a null here
    // could make saved bindings fail to load again.
    EXPECT_FALSE(calls[2].contains("argument") || calls[2].contains("arguments"));
    const engine::FieldInfo& shots = *type.field("shots");
    EXPECT_EQ(engine::field_to_json(shots, shots.address(*box))[0], nlohmann::json::parse(R"({"pos": [1, 2, 3], "dmg": 7})"));
}

// One text that must be refused. expected is matched anywhere in the message, so some cases spell
// out the full path and others just the wording; the start of the message is checked separately
// for every case.
struct BadCase {
    const char* name;
    const char* text;
    const char* expected; // fragment of the one-line message
};

// Test names in failure output instead of bytes.
[[maybe_unused]] void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Objects other cases refer to.
#define OBJ_A R"({"name": "A", "components": [{"type": "CoreProbe"}]})"
// Joins string literals at compile time, so extra must itself be a literal and not a variable.
// COMP(R"("flag": 1)") becomes {"objects": [{"name": "A", "components": [{"type": "CoreProbe",
// "flag": 1}]}]}. That is why the expected paths start with /objects/0/components/0, and why a
// "target" of "A" points back at the object that holds it.
#define COMP(extra) R"({"objects": [{"name": "A", "components": [{"type": "CoreProbe", )" extra "}]}]}"

// Each parameter gets its own fixture object and so its own engine. Inheriting EngineFixture is
// what lets the test body use e and take() directly.
class BadScenes : public ::testing::TestWithParam<BadCase>, public EngineFixture {};

TEST_P(BadScenes, OneClearLineNamingTheFileAndTheJsonPath) {
    const BadCase& c = GetParam();
    // A good scene has to be running first, or "left untouched" would have nothing to check.
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "Running", "objects": [{"name": "Here"}]})", "running.json"));
    // Emptying the journal and the log here means that whatever is found later was caused by the
    // bad load.
    take();
    e.log().clear();
    // The total catches leftovers that a search by name would miss, such as an object built before
    // the error and then forgotten.
    const std::size_t objects = e.object_count();

    std::string error;
    EXPECT_FALSE(e.scenes().load_text_now(c.text, "bad.json", &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << "message: " << error;
    // rfind with position 0 can match only at the very start, so the message must begin with the
    // file name and not merely contain it.
    EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Logged once, and the running scene is untouched.
    ASSERT_EQ(e.log().lines().size(), 1u);
    // The log line carries the same message the caller received, and adds which scene stays.
    EXPECT_NE(e.log().lines()[0].find(error), std::string::npos);
    EXPECT_NE(e.log().lines()[0].find("staying in 'Running'"), std::string::npos) << e.log().lines()[0];
    EXPECT_EQ(e.scenes().current_scene(), "Running");
    EXPECT_NE(e.find("Here"), nullptr);
    EXPECT_EQ(e.object_count(), objects);
    // Nothing half-built came alive.
    for (const std::string& line : take()) ADD_FAILURE() << "hook ran: " << line;
}

// The lambda turns each name into part of the test's name, so names must be unique and use just
// letters, digits and underscores. In "syntax", the third line is four spaces and {"name": "A",},
// which puts the unexpected brace at column 18. In "layer_wraps_to_zero", 4294967296 is 2 to the
// 32nd and would become the valid layer 0 if it were narrowed to 32 bits before the range check.
// -3000000000 lies below the 32-bit minimum of -2147483648, and 1e300 fits a double but not a
// float.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadScenes,
    ::testing::Values(
        BadCase{"syntax", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
                "bad.json: syntax error at line 3, column 18"},
        BadCase{"syntax_truncated", R"({"objects": [)", "syntax error at line 1, column"},
        BadCase{"empty_text", "", "syntax error at line 1, column 1"},
        BadCase{"not_an_object", "[1, 2]", "bad.json: /: a scene file is a JSON object"},
        BadCase{"unknown_scene_key", R"({"objcts": []})", "/objcts: unknown scene key 'objcts'"},
        BadCase{"objects_not_array", R"({"objects": {}})", "/objects: expects an array"},
        BadCase{"object_without_name", R"({"objects": [{"tag": "x"}]})", "/objects/0: an object needs a \"name\""},
        BadCase{"slash_in_name", R"({"objects": [{"name": "a/b"}]})", "/objects/0/name: an object name"},
        BadCase{"unknown_object_key", R"({"objects": [{"name": "A", "colour": 1}]})",
                "/objects/0/colour: unknown object key 'colour'"},
        BadCase{"bad_position", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
                "/objects/0/position: expects an [x, y, z] array"},
        BadCase{"bad_active", R"({"objects": [{"name": "A", "active": "yes"}]})", "/objects/0/active: expects true"},
        BadCase{"layer_too_big", R"({"objects": [{"name": "A", "layer": 32}]})", "/objects/0/layer: expects a layer"},
        BadCase{"layer_wraps_to_zero", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
                "/objects/0/layer: expects a layer"},
        BadCase{"layer_unknown_name", R"({"objects": [{"name": "A", "layer": "Water"}]})",
                "/objects/0/layer: expects a layer"},
        BadCase{"component_without_type", R"({"objects": [{"name": "A", "components": [{"speed": 1}]}]})",
                "/objects/0/components/0: a component needs a \"type\" string"},
        BadCase{"unknown_component_type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "/objects/0/components/0/type: unknown component type 'Nope'"},
        BadCase{"unknown_field", COMP(R"("speeed": 1)"), "/objects/0/components/0/speeed: CoreProbe has no field 'speeed'"},
        BadCase{"enabled_not_bool", COMP(R"("enabled": 1)"), "/objects/0/components/0/enabled: expects true or false"},
        BadCase{"number_as_string", COMP(R"("speed": "fast")"),
                "/objects/0/components/0/speed: field 'speed' expects a number, got \"fast\""},
        BadCase{"fraction_for_int", COMP(R"("count": 1.5)"), "field 'count' expects a whole number, got 1.5"},
        BadCase{"int_out_of_range", COMP(R"("count": 1e20)"), "/objects/0/components/0/count: field 'count'"},
        BadCase{"int_too_negative", COMP(R"("count": -3000000000)"), "/objects/0/components/0/count: field 'count'"},
        BadCase{"float_out_of_range", COMP(R"("speed": 1e300)"), "/objects/0/components/0/speed: field 'speed'"},
        BadCase{"bool_as_number", COMP(R"("flag": 1)"), "field 'flag' expects a boolean, got 1"},
        BadCase{"string_as_number", COMP(R"("label": 3)"), "field 'label' expects a string, got 3"},
        BadCase{"vec3_short", COMP(R"("offset": [1, 2])"), "field 'offset' expects an [x, y, z] array"},
        BadCase{"quat_not_array", COMP(R"("turn": 90)"), "field 'turn' expects an [x, y, z] array of Euler degrees"},
        BadCase{"color_short", COMP(R"("tint": [1, 0])"), "field 'tint' expects an [r, g, b, a] array"},
        BadCase{"list_not_array", COMP(R"("targets": "A")"), "field 'targets' expects an array"},
        BadCase{"list_element", COMP(R"("targets": ["A", 5])"), "/objects/0/components/0/targets/1: field 'targets'"},
        BadCase{"unresolved_object", COMP(R"("target": "A/Nope")"),
                "/objects/0/components/0/target: field 'target': no object at path 'A/Nope'"},
        BadCase{"reference_is_not_a_path_from_a_child", R"({"objects": [{"name": "A", "children": [{"name": "B"}],
                 "components": [{"type": "CoreProbe", "target": "B"}]}]})", "no object at path 'B'"},
        BadCase{"component_missing_on_target",
                R"({"objects": [{"name": "A", "components": [{"type": "CoreProbe", "buddy": "B"}]}, {"name": "B"}]})",
                "field 'buddy': object 'B' has no CoreProbe"},
        BadCase{"unknown_template", COMP(R"("spawn": "Nope")"), "field 'spawn': no template named 'Nope'"},
        BadCase{"unknown_mesh", COMP(R"("mesh": "teapot")"), "field 'mesh': no mesh named 'teapot'"},
        BadCase{"duplicate_root", R"({"objects": [{"name": "A"}, {"name": "A"}]})",
                "/objects/1/name: duplicate object path 'A'"},
        BadCase{"duplicate_sibling", R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "B"}]}]})",
                "/objects/0/children/1/name: duplicate object path 'A/B'"},
        BadCase{"binding_shape", COMP(R"("onUse": [{"target": "A"}])"),
                "/objects/0/components/0/onUse/0: a binding needs"},
        BadCase{"binding_unknown_key", COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Bump", "arg": 1}])"),
                "onUse/0: unknown binding key 'arg'"},
        BadCase{"binding_target", COMP(R"("onUse": [{"target": "Z", "component": "CoreProbe", "operation": "Bump"}])"),
                "onUse/0: no object at path 'Z'"},
        BadCase{"binding_type", COMP(R"("onUse": [{"target": "A", "component": "Nope", "operation": "Bump"}])"),
                "onUse/0: unknown component type 'Nope'"},
        BadCase{"binding_component_missing", COMP(R"("onUse": [{"target": "A", "component": "CoreOther", "operation": "Bump"}])"),
                "onUse/0: object 'A' has no CoreOther"},
        BadCase{"binding_operation", COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Jump"}])"),
                "onUse/0: CoreProbe has no operation 'Jump'"},
        BadCase{"binding_needs_argument", COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Add"}])"),
                "onUse/0: CoreProbe.Add needs a number \"argument\""},
        BadCase{"binding_takes_a_vector",
                COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Aim", "argument": 1}])"),
                "onUse/0/argument: expects a vector [x, y, z], got 1"},
        BadCase{"binding_of_several_needs_arguments",
                COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Place", "argument": [1, 2, 3]}])"),
                "onUse/0/argument: CoreProbe.Place takes 2 arguments (vector [x, y, z], boolean): give them as \"arguments\""},
        BadCase{"binding_arguments_count",
                COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Place", "arguments": [[1, 2, 3]]}])"),
                "onUse/0/arguments: CoreProbe.Place takes 2 arguments (vector [x, y, z], boolean), got [[1,2,3]]"},
        BadCase{"binding_boolean_argument",
                COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Place", "arguments": [[1, 2, 3], 1]}])"),
                "onUse/0/arguments/1: expects a boolean, got 1"},
        BadCase{"binding_of_one_takes_argument",
                COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Add", "arguments": [1]}])"),
                "onUse/0/arguments: CoreProbe.Add takes one argument (number): give it as \"argument\""},
        BadCase{"record_unknown_member", COMP(R"("shots": [{"pos": [0, 0, 0], "dmgg": 1}])"),
                "/objects/0/components/0/shots/0/dmgg: field 'shots' has no member 'dmgg'"},
        BadCase{"record_member_type", COMP(R"("shots": [{"dmg": 1.5}])"),
                "/objects/0/components/0/shots/0/dmg: field 'dmg' expects a whole number, got 1.5"},
        BadCase{"record_not_object", COMP(R"("shots": [3])"), "field 'shots' expects an object of its members, got 3"},
        BadCase{"binding_takes_no_argument",
                COMP(R"("onUse": [{"target": "A", "component": "CoreProbe", "operation": "Bump", "argument": 1}])"),
                "onUse/0: CoreProbe.Bump takes no argument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, IndexNamesTheFirstSceneAndTheFiles) {
    EXPECT_EQ(e.scenes().first_scene(), "First");
    // The names come back sorted, not in the order of the index. "Missing" is among them, so being
    // listed says nothing about whether the scene's file exists.
    EXPECT_EQ(e.scenes().scene_names(), (std::vector<std::string>{"Broken", "First", "Missing", "Second"}));
    std::string error;
    ASSERT_TRUE(e.scenes().load_now("First", &error)) << error;
    EXPECT_EQ(e.scenes().current_scene(), "First");
    EXPECT_NE(e.find("Old/Leaf"), nullptr);

    // Two different failures: "Nowhere" is not in the index, so the message gives the scene name,
    // while "Missing" is in the index but has no file, so the message gives the file name.
    EXPECT_FALSE(e.scenes().load_now("Nowhere", &error));
    EXPECT_NE(error.find("no scene named 'Nowhere'"), std::string::npos) << error;
    EXPECT_FALSE(e.scenes().load_now("Missing", &error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
    // Neither failure may change the current scene, so this is checked after both.
    EXPECT_EQ(e.scenes().current_scene(), "First");
}

TEST_F(Scenes, FailedLoadLeavesTheRunningSceneInPlace) {
    ASSERT_TRUE(e.scenes().load_now("First"));
    // Lets the scene run a frame and then discards its notes, so that the counts below cover just
    // what happens after the failed load.
    e.step(0.02f);
    f.take();
    std::string error;
    EXPECT_FALSE(e.scenes().load_now("Broken", &error));
    // Bad is the second object, hence index 1, and its probe is the first component, hence 0.
    EXPECT_NE(error.find("broken.json: /objects/1/components/0/target: field 'target': no object at path 'Nowhere'"),
              std::string::npos)
        << error;
    EXPECT_TRUE(e.log().contains("Scene 'Broken' not loaded: "));
    EXPECT_TRUE(e.log().contains("staying in 'First'"));
    // Half comes before the faulty object and has no error of its own, so it would show up here if
    // objects were added to the world before the whole file had been accepted.
    EXPECT_EQ(e.find("Half"), nullptr);
    e.step(0.02f);
    // Exactly one: the old scene keeps running after the failure, and its hooks do not run twice.
    EXPECT_EQ(count("old:frame"), 1);
    EXPECT_EQ(count("leaf:frame"), 1);
    EXPECT_EQ(count("half:created"), 0);

    // The same through a request at the end of a frame.
    e.scenes().load_scene("Broken");
    e.step(0.02f);
    EXPECT_EQ(e.scenes().current_scene(), "First");
    EXPECT_NE(e.find("Old"), nullptr);
}

TEST_F(Scenes, LoadDestroysTheOldSceneButNotWhatSurvivesLoads) {
    ASSERT_TRUE(e.scenes().load_now("First"));
    GameObject* keep = e.find("Keep");
    ASSERT_NE(keep, nullptr);
    // Marked before the load. Because this object survives, the plain pointer keep can still be
    // compared afterwards.
    e.dont_destroy_on_load(*keep);
    // These become null when their object is destroyed. Plain pointers would dangle after the
    // load, and the checks below could not be made.
    Ref<GameObject> old(e.find("Old"));
    Ref<Probe> leaf(e.find("Old/Leaf")->get_component<Probe>());
    int ticks = 0;
    // The counter is passed as a parameter and not captured. The lambda is a temporary that is
    // gone after this statement, while the coroutine keeps its own copy of its parameters, here a
    // reference to ticks. ticks must therefore outlive the sequence.
    leaf->start_sequence([](int& n) -> engine::Sequence {
        for (;;) {
            ++n;
            co_await engine::next_frame();
        }
    }(ticks));
    e.step(0.02f);
    f.take();

    // load_now swaps the scenes before it returns, so the checks that follow need no step in
    // between.
    ASSERT_TRUE(e.scenes().load_now("Second"));
    EXPECT_TRUE(old == nullptr);
    EXPECT_TRUE(leaf == nullptr);
    EXPECT_EQ(count("old:destroyed"), 1);
    // Leaf is a child of Old, so destroying the root must run the hook of its descendants as well,
    // once each.
    EXPECT_EQ(count("leaf:destroyed"), 1);
    EXPECT_EQ(count("keep:destroyed"), 0);
    EXPECT_EQ(e.find("Keep"), keep);
    ASSERT_NE(e.find("New"), nullptr);

    // Reset after the load, so that a single resumption of the old sequence in the next three
    // frames would show.
    ticks = 0;
    e.run_frames(3, 0.02f);
    EXPECT_EQ(ticks, 0); // its sequence went with it
    EXPECT_EQ(count("keep:frame"), 3);
    // New gets its frame hook in the first step after the load, so three steps give three notes,
    // the same as for the object that was kept.
    EXPECT_EQ(count("new:frame"), 3);
    // The sequence has to be removed from the scheduler, not just left waiting; otherwise each
    // scene change would leave one more behind.
    EXPECT_EQ(e.scheduler().count(), 0u);
}

TEST_F(Scenes, LoadRequestedInAHookTakesEffectAtTheEndOfTheFrame) {
    ASSERT_TRUE(e.scenes().load_now("First"));
    Probe* old = e.find("Old")->get_component<Probe>();
    bool still_there_after_frame = false;
    // Asks for the load from inside a component that the load will destroy. Acting on it at once
    // would delete self while its own hook is still running.
    old->when_frame = [&](Probe& self) {
        self.scenes().load_scene("Second");
        // This note proves that control came back from the request and that self could still be
        // used.
        self.note("after request");
    };
    // Looks for Old from a later hook of the same step, since after step() returns the object has
    // already been replaced.
    old->when_after = [&](Probe&) { still_there_after_frame = e.find("Old") != nullptr; };
    e.step(0.02f);
    EXPECT_EQ(count("old:after request"), 1);
    EXPECT_TRUE(still_there_after_frame);
    // Leaf made no request itself, yet it still gets its after hook: the frame is finished for the
    // whole old scene before the swap.
    EXPECT_EQ(count("leaf:after"), 1);
    EXPECT_EQ(e.scenes().current_scene(), "Second");
    EXPECT_EQ(e.find("Old"), nullptr);
    // Created at the end of that frame, started in the next.
    EXPECT_EQ(count("new:created"), 1);
    // Together with the next step this fixes the order: a new object is created in the frame that
    // loads it but waits for the following one to start, so its start hook does not run in a frame
    // that is already ending.
    EXPECT_EQ(count("new:start"), 0);
    e.step(0.02f);
    EXPECT_EQ(count("new:start"), 1);
}

TEST_F(Scenes, TemplateErrorsNameTheTemplateFile) {
    // Written after the engine has started, so this works only because a template is read when
    // something asks for it.
    dir.write("templates/Broken.json", R"({"name": "Broken", "components": [{"type": "CoreProbe", "count": "x"}]})");
    std::string error;
    EXPECT_FALSE(e.scenes().load_text_now(COMP(R"("spawn": "Broken")"), "uses.json", &error));
    // The message has two parts. The first gives the place in the scene that names the template,
    // the second the place inside the template file. A template's root is the object itself, so
    // the second path starts at /components with no /objects/0 before it.
    EXPECT_NE(error.find("uses.json: /objects/0/components/0/spawn: field 'spawn': "), std::string::npos) << error;
    EXPECT_NE(error.find("Broken.json: /components/0/count: field 'count' expects a number"), std::string::npos)
        << error;

    dir.write("templates/Loop.json", R"({"name": "Loop", "components": [{"type": "CoreProbe", "spawn": "Loop"}]})");
    // Reading Loop needs the template Loop before it is complete. Without a check for templates
    // still being read, this would recurse without end.
    EXPECT_FALSE(e.scenes().find_template("Loop", error));
    EXPECT_NE(error.find("template 'Loop' contains itself"), std::string::npos) << error;
}

} // namespace
} // namespace core_test

namespace core_test {
namespace {

// A broken index is one line naming the file and the place; the engine
// starts with no scenes rather than half of them, and does not crash.
TEST(SceneIndex, ABrokenIndexIsOneLineAndReadsAsNone) {
    struct Case {
        const char* text;
        const char* says; // after "<file>: "
    };
    // The 200 brackets are not closed, so the text is also cut short. The depth message is
    // expected, which means the reader stops at the limit and does not go on to the end. This
    // string must outlive the table and stay unchanged, since an entry below keeps its c_str().
    std::string deep = R"({"first": "A", "scenes": {"A": "a.json"}, "x": )";
    for (int i = 0; i < 200; ++i) deep += "[";
    // Each entry breaks one rule, and says starts with the path of the offending value where there
    // is one. "../../outside.json" is taken from the scenes folder: the first step up reaches the
    // assets root and the second leaves it.
    const Case cases[] = {
        {R"({"first": "A", "scenes": {"A": "a.json",})", "syntax error at line 1"},
        {R"({"first": "A", "scenes": {"A": "a.json", "A": "b.json"}})", "/scenes/A: key 'A' appears twice"},
        {R"({"first": "A", "first": "B", "scenes": {}})", "/first: key 'first' appears twice"},
        {R"({"first": "A", "scenes": {"A": "a.json"}, "n": 1e999})", "/n: number out of range"},
        {deep.c_str(), "nested deeper than 128 levels"},
        {R"(["A"])", "/: the scene index is an object"},
        {R"({"first": 3, "scenes": {}})", "/first: expects a scene name"},
        {R"({"first": "A", "scenes": ["a.json"]})", "/scenes: expects an object"},
        {R"({"first": "A", "scenes": {"A": "a.json", "B": 2}})", "/scenes/B: expects a file name"},
        {R"({"first": "A", "scenes": {"A": ""}})", "/scenes/A: expects a file name"},
        {R"({"frist": "A", "scenes": {"A": "a.json"}})", "/frist: unknown key 'frist'"},
        {R"({"first": "A", "scenes": {"A": "/etc/passwd"}})", "/scenes/A: names a file outside the assets folder"},
        {R"({"first": "A", "scenes": {"A": "../../outside.json"}})", "/scenes/A: names a file outside the assets"},
        {R"({"first": "A", "scenes": {"A": "a.json", "B": "x/../../scenes/b.json"}})", "/scenes/B: names a file outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Every case needs a new folder and a new engine, in this order, because the index is read
        // while the engine is being constructed.
        TempDir dir;
        dir.write("scenes/scenes.json", c.text);
        EngineFixture f{dir.path()};
        // The message begins with the full path, so the expected prefix has to be built from this
        // case's own temporary folder.
        const std::string file = (dir.path() / "scenes" / "scenes.json").string();
        EXPECT_EQ(f.e.scenes().index_error().rfind(file + ": ", 0), 0u) << f.e.scenes().index_error();
        EXPECT_NE(f.e.scenes().index_error().find(c.says), std::string::npos) << f.e.scenes().index_error();
        const auto& lines = f.e.log().lines();
        // Counts the lines that mention the index file and not the whole log, so unrelated
        // start-up lines would not matter while a repeated report would.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(file) != std::string::npos; }),
                  1);
        // A single bad entry discards the whole index. In the case where "B" is 2, the entry for
        // "A" is good and is still not offered.
        EXPECT_EQ(f.e.scenes().first_scene(), "");
        EXPECT_TRUE(f.e.scenes().scene_names().empty());
    }
}

// A link in the scenes folder that leads out of the assets is refused as an
// absolute path is; one that stays inside is followed.
TEST(SceneIndex, ALinkOutOfTheAssetsFolderIsRefused) {
    TempDir outside;
    // The target exists and is a valid scene, so a refusal can come only from where it lies, not
    // from a missing or faulty file.
    outside.write("secret.json", R"({"name": "Secret", "objects": []})");
    TempDir dir;
    dir.write("scenes/scenes.json", R"({"first": "A", "scenes": {"A": "a.json", "B": "b.json"}})");
    dir.write("scenes/real.json", R"({"name": "Real", "objects": []})");
    // a.json looks like a plain name in the index, so checking the text alone would pass it; the
    // link has to be followed to see where it ends.
    std::filesystem::create_symlink(outside.path() / "secret.json", dir.path() / "scenes" / "a.json");
    // A relative link is resolved from the folder that holds it, so this leads to
    // scenes/real.json, inside the assets.
    std::filesystem::create_symlink("real.json", dir.path() / "scenes" / "b.json");
    {
        // The inner scope ends the first engine before the folder changes. A second one is needed
        // afterwards because each reads the index when it starts.
        EngineFixture f{dir.path()};
        EXPECT_NE(f.e.scenes().index_error().find("/scenes/A: names a file outside the assets folder"),
                  std::string::npos)
            << f.e.scenes().index_error();
    }
    std::filesystem::remove(dir.path() / "scenes" / "a.json");
    std::filesystem::create_symlink("real.json", dir.path() / "scenes" / "a.json");
    EngineFixture f{dir.path()};
    EXPECT_EQ(f.e.scenes().index_error(), "");
    // An index without errors shows that the link was accepted; loading through it shows that it
    // is really followed.
    EXPECT_TRUE(f.e.scenes().load_now("B"));
}

// What a file holds never reaches an error line: a scene file that is some
// other text (a system file, a secret) is named with the place, not quoted.
TEST(SceneIndex, ASyntaxErrorNamesThePlaceWithoutQuotingTheFile) {
    TempDir dir;
    dir.write("scenes/scenes.json", R"({"first": "A", "scenes": {"A": "a.json", "B": "b.json"}})");
    // The text opens a string and breaks the line before closing it, which JSON forbids. By then
    // the parser has read "hunter2" as part of the unfinished string, the very text that a parser
    // quoting its last token would print.
    dir.write("scenes/a.json", "\"root:x:0:0:hunter2:/root:/bin/bash\nnext line\n");
    // Here the JSON is sound up to the stray string, where a comma or closing brace must follow
    // the array. The unexpected token is itself the text that must not appear.
    dir.write("scenes/b.json", R"({"objects": [ {"name": "x"} ] "hunter2" })");
    EngineFixture f{dir.path()};
    for (const char* scene : {"A", "B"}) {
        SCOPED_TRACE(scene);
        std::string error;
        EXPECT_FALSE(f.e.scenes().load_now(scene, &error));
        // The place must still be given, so an error that avoids quoting by saying nothing useful
        // would fail as well.
        EXPECT_NE(error.find("syntax error at line 1"), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
        EXPECT_EQ(error.find("root:"), std::string::npos) << error;
    }
}

} // namespace
} // namespace core_test
