// Template instances placed by scene files: the placement keys, overrides
// anywhere in the copy, extra children, references both ways, nesting, and
// one clear line for each mistake.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"
#include "platform/scene/scene_manager.h"

namespace core_test {
namespace {

using engine::GameObject;
using engine::vec3;

// Templates only, with no scene index: the tests pass their scenes as text. The constructor body
// runs once dir exists, and a fixture that has this as a base gets the files before its engine.
struct TemplateFiles {
    TemplateFiles() {
        // Its own references point at its lid; the lid has two probes.
        dir.write("templates/Crate.json", R"({"name": "Crate", "position": [0, 5, 0],
            "components": [{"type": "CoreProbe", "label": "crate", "target": "Crate/Lid", "buddy": "Crate/Lid"}],
            "children": [{"name": "Lid", "components": [{"type": "CoreProbe", "label": "lid", "count": 1},
                                                        {"type": "CoreProbe", "label": "lid2"}]}]})");
        // Two crates, the top one changed by the template itself.
        dir.write("templates/Stack.json", R"({"name": "Stack", "children": [
            {"name": "Bottom", "template": "Crate"},
            {"name": "Top", "template": "Crate", "position": [0, 1, 0],
             "overrides": [{"object": "Lid", "component": "CoreProbe", "fields": {"count": 7}}]}]})");
        // Names a template that does not exist, so the error lies one level below whatever scene
        // uses this one.
        dir.write("templates/Bad.json", R"({"name": "Bad", "children": [{"template": "Nope"}]})");
    }
    TempDir dir;
};

// The files are a base and the engine a member, so the templates are on disk before the engine is
// constructed and the directory outlives it.
struct Instances : ::testing::Test, TemplateFiles {
    int count(const std::string& line) const {
        return static_cast<int>(std::count(f.journal.begin(), f.journal.end(), line));
    }
    // Finds a probe by object path and by its position among the probes of that object; Crate/Lid
    // has two, so indices 0 and 1 are valid. A missing object or too high an index gives null, and
    // callers that use the result directly rely on the path being right.
    Probe* probe(const char* path, std::size_t index = 0) const {
        GameObject* o = f.e.find_path(path);
        if (!o) return nullptr;
        auto all = o->get_components<Probe>();
        return index < all.size() ? all[index] : nullptr;
    }
    EngineFixture f{dir.path()};
    engine::Engine& e = f.e;
};

// Three copies of one template stand side by side: one changed in every way, one left plain and
// one inactive. Comparing them shows that a change to one copy reaches neither its neighbours nor
// the template.
TEST_F(Instances, PlacementOverridesChildrenAndReferences) {
    const char* text = R"({"name": "Yard", "objects": [
        {"name": "Spot"},
        {"template": "Crate", "name": "Crate A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "overrides": [
            {"component": "CoreProbe", "fields": {"label": "a", "target": "Spot"}},
            {"object": "Lid", "component": "CoreProbe", "index": 1, "enabled": false, "fields": {"label": "a-lid2"}}],
         "children": [{"name": "Extra", "components": [{"type": "CoreProbe", "label": "extra", "buddy": "Crate A/Lid"}]}]},
        {"template": "Crate"},
        {"template": "Crate", "name": "Off", "active": false},
        {"name": "User", "components": [{"type": "CoreProbe", "label": "user", "buddy": "Crate/Lid",
                                         "targets": ["Crate A/Lid", "Crate A/Extra"]}]}
    ]})";
    std::string error;
    // Asserted because the checks below dereference what the scene should contain.
    ASSERT_TRUE(e.scenes().load_text_now(text, "yard.json", &error)) << error;

    GameObject* a = e.find_path("Crate A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position(), vec3(1, 2, 3));
    EXPECT_NEAR(glm::distance(a->euler_angles(), vec3(0, 90, 0)), 0.f, 1e-3f);
    EXPECT_EQ(a->local_scale(), vec3(2, 2, 2));
    // Overridden on the root: a value and a reference out into the scene.
    EXPECT_EQ(probe("Crate A")->label, "a");
    EXPECT_EQ(probe("Crate A")->target.get(), e.find_path("Spot"));
    // Not overridden: the template's reference points into this copy.
    EXPECT_EQ(probe("Crate A")->buddy.get(), probe("Crate A/Lid"));
    // The second probe of the lid, by index.
    EXPECT_EQ(probe("Crate A/Lid", 0)->label, "lid");
    // Index 1 picks the second probe. The first one above still says "lid", so the override did
    // not spill over to the other component of the same type.
    EXPECT_EQ(probe("Crate A/Lid", 1)->label, "a-lid2");
    EXPECT_FALSE(probe("Crate A/Lid", 1)->enabled());
    EXPECT_EQ(probe("Crate A/Extra")->buddy.get(), probe("Crate A/Lid"));

    // Keys left out keep the template's: its name and its position.
    EXPECT_EQ(e.find_path("Crate")->position(), vec3(0, 5, 0));
    EXPECT_EQ(probe("Crate")->buddy.get(), probe("Crate/Lid"));
    // Both copies have a lid with the same label, so only comparing pointers shows that each copy
    // refers to its own.
    EXPECT_NE(probe("Crate")->buddy.get(), probe("Crate A/Lid"));
    EXPECT_FALSE(e.find_path("Off")->active_self());

    // References from the scene into instances.
    EXPECT_EQ(probe("User")->buddy.get(), probe("Crate/Lid"));
    ASSERT_EQ(probe("User")->targets.size(), 2u);
    EXPECT_EQ(probe("User")->targets[0].get(), e.find_path("Crate A/Lid"));
    // Extra is not in the template; the scene adds it to this copy, and it can be referred to by
    // path like the children that came with the copy.
    EXPECT_EQ(probe("User")->targets[1].get(), e.find_path("Crate A/Extra"));

    // Overrides are in place before the first hook; the inactive copy and the
    // template itself get none.
    EXPECT_EQ(count("a:created"), 1);
    // Only the plain copy counts: Crate A was relabelled "a" before its hooks, Off is inactive and
    // the template's own objects get no hooks. The lid's label was not overridden, so it shows up
    // twice, for Crate A and for Crate.
    EXPECT_EQ(count("crate:created"), 1);
    EXPECT_EQ(count("lid:created"), 2);
    // This probe was disabled by its override. Had that been applied after the first hooks, an
    // enabled line would already be in the journal.
    EXPECT_EQ(count("a-lid2:enabled"), 0);
    e.step(0.02f);
    EXPECT_EQ(count("lid:start"), 2);

    // The template is untouched by the overrides.
    std::string terror;
    // Asks for the template again after the load, so any override written into it instead of into
    // the copy would show here as a changed label or a disabled probe.
    const engine::TemplateRef crate = e.scenes().find_template("Crate", terror);
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate.root->get_component<Probe>()->label, "crate");
    EXPECT_TRUE(crate.root->find_child("Lid")->get_components<Probe>()[1]->enabled());
}

// Stack already holds two Crates and changes one of them. The scene reaches through both levels
// with "Top/Lid", a path that starts below the placed root and leaves out its name.
TEST_F(Instances, NestedTemplatesAndOverridesReachingIntoThem) {
    const char* text = R"({"objects": [
        {"template": "Stack", "name": "Pile",
         "overrides": [{"object": "Top/Lid", "component": "CoreProbe", "fields": {"label": "top lid"}}]},
        {"name": "User", "components": [{"type": "CoreProbe", "label": "user", "buddy": "Pile/Top/Lid"}]}
    ]})";
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(text, "pile.json", &error)) << error;
    // The template's own override of its nested copy, then the scene's on top.
    EXPECT_EQ(probe("Pile/Top/Lid")->count, 7);
    EXPECT_EQ(probe("Pile/Top/Lid")->label, "top lid");
    // Bottom keeps the 1 from Crate.json, so Stack's change to Top did not leak into the other
    // copy of the same template.
    EXPECT_EQ(probe("Pile/Bottom/Lid")->count, 1);
    // The position given in Stack replaces Crate's [0, 5, 0]; adding the two would give a height
    // of 6.
    EXPECT_EQ(e.find_path("Pile/Top")->local_position(), vec3(0, 1, 0));
    EXPECT_EQ(probe("Pile/Top")->buddy.get(), probe("Pile/Top/Lid"));
    EXPECT_EQ(probe("Pile/Bottom")->buddy.get(), probe("Pile/Bottom/Lid"));
    EXPECT_EQ(probe("User")->buddy.get(), probe("Pile/Top/Lid"));

    // Made at run time, a nested copy is rewired the same way.
    GameObject* more = e.instantiate(e.scenes().find_template("Stack", error), vec3(9, 0, 0), engine::quat_identity);
    ASSERT_NE(more, nullptr);
    // The lid is looked up from the new object itself, so a reference still pointing into the
    // template or into Pile would not match.
    EXPECT_EQ(more->find_child("Top")->get_component<Probe>()->buddy.get(),
              more->find_child("Top/Lid")->get_component<Probe>());
}

TEST_F(Instances, MistakesAreOneLineWithFileAndJsonPath) {
    struct Case {
        const char* text;
        const char* expected;
    };
// Spot is always object 0, so the entry under test sits at /objects/1. The entry must be a string
// literal and may hold two objects separated by a comma, in which case the second is /objects/2.
#define ONE(entry) R"({"objects": [{"name": "Spot"}, )" entry "]}"
    // Fragments with "bad.json: " in front also check that nothing comes between the file name and
    // the path. Index 2 fails because the lid has two probes, numbered 0 and 1. "enabled" inside
    // "fields" is refused, since an override takes it as a key beside "fields".
    const Case cases[] = {
        {ONE(R"({"template": "Nope"})"), "bad.json: /objects/1/template: no template named 'Nope'"},
        {ONE(R"({"template": 3})"), "bad.json: /objects/1/template: expects a template name"},
        {ONE(R"({"template": "Bad"})"), "bad.json: /objects/1/template: "},
        {ONE(R"({"template": "Crate", "overrides": [{"object": "Lidd", "component": "CoreProbe"}]})"),
         "bad.json: /objects/1/overrides/0/object: template 'Crate' has no object 'Lidd'"},
        {ONE(R"({"template": "Crate", "overrides": [{"object": "Lid", "component": "CoreOther"}]})"),
         "bad.json: /objects/1/overrides/0/component: 'Crate/Lid' has no CoreOther"},
        {ONE(R"({"template": "Crate", "overrides": [{"object": "Lid", "component": "CoreProbe", "index": 2}]})"),
         "/objects/1/overrides/0/component: 'Crate/Lid' has no CoreProbe number 2"},
        {ONE(R"({"template": "Crate", "overrides": [{"component": "Nope"}]})"),
         "/objects/1/overrides/0/component: unknown component type 'Nope'"},
        {ONE(R"({"template": "Crate", "overrides": [{"fields": {}}]})"),
         "/objects/1/overrides/0: an override needs a \"component\""},
        {ONE(R"({"template": "Crate", "overrides": [{"component": "CoreProbe", "feilds": {}}]})"),
         "/objects/1/overrides/0/feilds: unknown override key 'feilds'"},
        {ONE(R"({"template": "Crate", "overrides": [{"component": "CoreProbe", "fields": {"lable": "x"}}]})"),
         "/objects/1/overrides/0/fields/lable: CoreProbe has no field 'lable'"},
        {ONE(R"({"template": "Crate", "overrides": [{"component": "CoreProbe", "fields": {"enabled": false}}]})"),
         "/objects/1/overrides/0/fields/enabled: CoreProbe has no field 'enabled'"},
        {ONE(R"({"template": "Crate", "overrides": [{"component": "CoreProbe", "fields": {"target": "Nowhere"}}]})"),
         "/objects/1/overrides/0/fields/target: field 'target': no object at path 'Nowhere'"},
        {ONE(R"({"template": "Crate", "overrides": {"component": "CoreProbe"}})"),
         "/objects/1/overrides: expects an array of overrides"},
        {ONE(R"({"name": "Plain", "overrides": []})"), "/objects/1/overrides: only a template instance"},
        {ONE(R"({"template": "Crate", "children": [{"name": "Lid"}]})"),
         "/objects/1/children/0/name: duplicate object path 'Crate/Lid'"},
        {ONE(R"({"template": "Crate"}, {"template": "Crate"})"), "/objects/2/name: duplicate object path 'Crate'"},
        {ONE(R"({"name": "Spot", "template": "Crate"})"), "/objects/1/name: duplicate object path 'Spot'"},
    };
#undef ONE
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Counted afresh for every case, so a leftover object is blamed on the case that left it.
        const std::size_t objects = e.object_count();
        std::string error;
        EXPECT_FALSE(e.scenes().load_text_now(c.text, "bad.json", &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << "message: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(e.object_count(), objects);
    }
    // An error inside a nested template names that template's file and place.
    std::string error;
    EXPECT_FALSE(e.scenes().load_text_now(R"({"objects": [{"template": "Bad"}]})", "bad.json", &error));
    // The search is case sensitive, so "Bad.json" can only be the template's file and not the
    // "bad.json" that names the scene text.
    EXPECT_NE(error.find("Bad.json: /children/0/template: no template named 'Nope'"), std::string::npos) << error;
    // No load in this test succeeds, so the journal must still be empty after all the cases; each
    // line found is reported as its own failure.
    for (const std::string& line : f.take()) ADD_FAILURE() << "hook ran: " << line;
}

} // namespace
} // namespace core_test
