// Finding objects, and deep copies of templates and live objects.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"
#include "platform/scene/scene_manager.h"

namespace core_test {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::vec3;

// Inheriting the engine fixture lets test bodies use its engine and probe helper directly as
// members.
struct Find : ::testing::Test, EngineFixture {};

// Active here means active along the whole parent chain, so an object can vanish from the finders
// without its own flag changing.
TEST_F(Find, FindersSeeActiveObjectsOnlyFindPathSeesAll) {
    GameObject& a = e.create_object("Enemy");
    a.set_tag("Foe");
    GameObject& b = e.create_object("Enemy");
    b.set_tag("Foe");
    GameObject& off = e.create_object("Sleeper");
    off.set_tag("Foe");
    off.set_active(false);
    GameObject& hud = e.create_object("Canvas");
    GameObject& panel = e.create_object("Panel", &hud);
    GameObject& button = e.create_object("Button", &panel);
    button.set_tag("Foe");

    // Two objects share this name; the one created first is returned.
    EXPECT_EQ(e.find("Enemy"), &a);
    EXPECT_EQ(e.find("Sleeper"), nullptr);
    EXPECT_EQ(e.find("Button"), &button); // by name, at any depth
    // A slash turns the name into a path, and a path whose last part does not exist gives null.
    EXPECT_EQ(e.find("Canvas/Panel/Button"), &button);
    EXPECT_EQ(e.find("Canvas/Nope"), nullptr);
    // The in-place and visiting forms see the same objects in the same order;
    // the kept vector starts with stale entries that must go.
    std::vector<GameObject*> kept{&off, &off, &off, &off};
    // Called again after each change to the scene. The kept vector still holds the previous answer
    // then, so the in-place form has to replace its contents, not append to them.
    auto all_forms_agree = [&] {
        const std::vector<GameObject*> fresh = e.find_all_with_tag("Foe");
        e.find_all_with_tag("Foe", kept);
        EXPECT_EQ(kept, fresh);
        std::vector<GameObject*> visited;
        e.for_each_with_tag("Foe", [&](GameObject& o) { visited.push_back(&o); });
        EXPECT_EQ(visited, fresh);
    };
    EXPECT_EQ(e.find_with_tag("Foe"), &a);
    // Results follow creation order. The sleeper is left out despite its tag, while the button is
    // found two levels down.
    EXPECT_EQ(e.find_all_with_tag("Foe"), (std::vector<GameObject*>{&a, &b, &button}));
    all_forms_agree();
    EXPECT_EQ(e.find_with_tag("Nobody"), nullptr);

    panel.set_active(false); // hides its child too
    EXPECT_EQ(e.find("Canvas/Panel/Button"), nullptr);
    EXPECT_EQ(e.find("Button"), nullptr);
    EXPECT_EQ(e.find_all_with_tag("Foe"), (std::vector<GameObject*>{&a, &b}));
    all_forms_agree();
    // find_path ignores the active state, so it still reaches the hidden button and the sleeper.
    EXPECT_EQ(e.find_path("Canvas/Panel/Button"), &button);
    EXPECT_EQ(e.find_path("Sleeper"), &off);

    // destroy_now takes effect inside the call, so the second "Enemy" becomes the first match
    // without a step. The button stays out of the tag list because its panel is still inactive.
    e.destroy_now(a);
    EXPECT_EQ(e.find("Enemy"), &b);
    EXPECT_EQ(e.find_all_with_tag("Foe"), (std::vector<GameObject*>{&b}));
    all_forms_agree();
}

// Covers both reasons to skip a component: it is disabled itself, or its object is inactive.
TEST_F(Find, FindObjectOfTypeSkipsDisabledAndInactive) {
    GameObject& a = e.create_object("A");
    Probe& pa = probe(a, "a");
    GameObject& b = e.create_object("B");
    Probe& pb = probe(b, "b");
    pa.set_enabled(false);
    EXPECT_EQ(e.find_object_of_type<Probe>(), &pb);
    b.set_active(false);
    EXPECT_EQ(e.find_object_of_type<Probe>(), nullptr);
}

// A template written to a temp assets root: a turret whose probe points at
// its own barrel and whose barrel points back at the turret's probe.
struct Instantiate : ::testing::Test {
    // The engine member already exists when this body writes the file. That order works because
    // nothing asks for the template until a test calls find_template.
    Instantiate() {
        dir.write("templates/Turret.json", R"({
            "name": "Turret", "tag": "Gun",
            "components": [{"type": "CoreProbe", "label": "turret", "target": "Turret/Barrel", "count": 7}],
            "children": [{"name": "Barrel", "position": [0, 1, 0],
                          "components": [{"type": "CoreProbe", "label": "barrel", "buddy": "Turret",
                                          "onUse": [{"target": "Turret", "component": "CoreProbe",
                                                     "operation": "Bump"}]}]}]
        })");
    }
    // Member order matters: the engine fixture takes its assets root from this folder, and the
    // reference below points into the fixture. Destruction runs backwards, so the folder is
    // removed after the engine is gone.
    TempDir dir;
    EngineFixture f{dir.path()};
    engine::Engine& e = f.e;
};

TEST_F(Instantiate, CopyOfATemplateIsDeepAndRewiredAndCreatedInsideTheCall) {
    std::string error;
    engine::TemplateRef t = e.scenes().find_template("Turret", error);
    ASSERT_TRUE(t) << error;
    // The template itself is never live.
    EXPECT_EQ(e.find("Turret"), nullptr);
    // Loading a template runs no hooks, so the journal is still empty.
    EXPECT_TRUE(f.take().empty());

    GameObject* a = e.instantiate(t, {5, 0, 0}, engine::quat_identity);
    ASSERT_NE(a, nullptr);
    // Both hooks of the parent run before those of the child, all before instantiate returns.
    // Start hooks are absent because they wait for a step.
    EXPECT_EQ(f.take(), (Journal{"turret:created", "turret:enabled", "barrel:created", "barrel:enabled"}));
    GameObject* b = e.instantiate(t, {-5, 0, 0}, engine::quat_from_euler({0, 90, 0}));
    // Drops the second copy's entries.
    f.take();

    for (GameObject* copy : {a, b}) {
        GameObject* barrel = copy->find_child("Barrel");
        ASSERT_NE(barrel, nullptr);
        auto* top = copy->get_component<Probe>();
        auto* low = barrel->get_component<Probe>();
        EXPECT_EQ(top->count, 7);
        EXPECT_EQ(copy->tag(), "Gun");
        // References inside the template point into this copy.
        EXPECT_EQ(top->target.get(), barrel);
        // The template text names only the object "Turret"; the field's type makes it resolve to
        // the probe on that object.
        EXPECT_EQ(low->buddy.get(), top);
        ASSERT_EQ(low->onUse.items().size(), 1u);
        EXPECT_EQ(low->onUse.items()[0].target.get(), top);
    }
    // The barrel sits at (0, 1, 0) under its parent, so a copy placed at (5, 0, 0) puts it at (5,
    // 1, 0).
    EXPECT_NEAR(glm::distance(a->find_child("Barrel")->position(), vec3(5, 1, 0)), 0.f, 1e-5f);
    // A turn of 90 degrees about y must leave the second copy facing along +x.
    EXPECT_NEAR(glm::distance(b->forward(), vec3(1, 0, 0)), 0.f, 1e-5f);

    // Copies are independent of each other and of the template.
    a->find_child("Barrel")->get_component<Probe>()->onUse.invoke();
    // The barrel's binding bumps its own turret from 7 to 8. A count of 8 in the other copy or the
    // template root would mean shared state or a binding wired to the wrong tree.
    EXPECT_EQ(a->get_component<Probe>()->count, 8);
    EXPECT_EQ(b->get_component<Probe>()->count, 7);
    EXPECT_EQ(t.root->get_component<Probe>()->count, 7);
    EXPECT_EQ(e.find_all_with_tag("Gun").size(), 2u);

    e.step(0.02f);
    // The first step starts each copy once, which gives two entries with the same label.
    EXPECT_EQ(std::count(f.journal.begin(), f.journal.end(), "turret:start"), 2);
}

TEST_F(Instantiate, CopyOfALiveObjectKeepsReferencesThatPointOutside) {
    GameObject& player = e.create_object("Player");
    GameObject& original = e.create_object("Crate");
    GameObject& lid = e.create_object("Lid", &original);
    Probe& p = f.probe(original, "crate");
    p.target = Ref<GameObject>(player);                         // outside: kept
    p.targets = {Ref<GameObject>(lid), Ref<GameObject>(player)}; // mixed list
    // This reference points inside the tree being copied, so in the copy it must lead to the new
    // crate's probe.
    f.probe(lid, "lid").buddy = Ref<Probe>(p);

    GameObject* copy = e.instantiate(original, {0, 0, 3}, engine::quat_identity);
    ASSERT_NE(copy, nullptr);
    auto* cp = copy->get_component<Probe>();
    GameObject* copy_lid = copy->find_child("Lid");
    EXPECT_EQ(cp->target.get(), &player);
    ASSERT_EQ(cp->targets.size(), 2u);
    // List elements are judged one by one: the lid is swapped for its copy, while the player next
    // to it stays the same object.
    EXPECT_EQ(cp->targets[0].get(), copy_lid);
    EXPECT_EQ(cp->targets[1].get(), &player);
    EXPECT_EQ(copy_lid->get_component<Probe>()->buddy.get(), cp);
    // The original is untouched.
    EXPECT_EQ(p.targets[0].get(), &lid);
}

TEST_F(Instantiate, CopyUnderAParentAndOfAnInactiveTemplate) {
    GameObject& holder = e.create_object("Holder");
    // The raised parent tells world and local positions apart: (1, 10, 0) read as local would end
    // at height 20.
    holder.set_position({0, 10, 0});
    std::string error;
    engine::TemplateRef t = e.scenes().find_template("Turret", error);
    ASSERT_TRUE(t) << error;
    GameObject* c = e.instantiate(t, {1, 10, 0}, engine::quat_identity, &holder);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent(), &holder);
    EXPECT_EQ(c->path(), "Holder/Turret");
    EXPECT_NEAR(glm::distance(c->position(), vec3(1, 10, 0)), 0.f, 1e-5f); // world position

    // Inactive original: the copy stays inactive and is not created.
    GameObject& src = e.create_object("Src");
    f.probe(src, "src");
    src.set_active(false);
    // Clears the entries from setting up and switching off the source, so what follows comes from
    // the copy alone.
    f.take();
    GameObject* copy = e.instantiate(src);
    EXPECT_FALSE(copy->active_self());
    EXPECT_TRUE(f.take().empty());
    // The first activation runs the created hook that was held back, followed by enabled.
    copy->set_active(true);
    EXPECT_EQ(f.take(), (Journal{"src:created", "src:enabled"}));
}

TEST_F(Instantiate, MissingTemplateIsAClearError) {
    std::string error;
    EXPECT_FALSE(e.scenes().find_template("Nope", error));
    EXPECT_NE(error.find("no template named 'Nope'"), std::string::npos) << error;
    // Template names must be plain: separators of either kind, parent steps and the empty name are
    // refused. The error is cleared each round so an old message cannot satisfy the check.
    for (const char* bad : {"../scenes/scenes", "a/b", "", "..\\x"}) {
        error.clear();
        EXPECT_FALSE(e.scenes().find_template(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Instantiating an empty template ref is a missing reference, caught at the hook.
    Probe& p = f.probe(e.create_object("Spawner"), "s");
    // The spawn field is never set, so the throw happens inside the frame hook. The step catches
    // it and logs it with the component type and object path instead of letting it out.
    p.when_frame = [&](Probe& self) { e.instantiate(self.spawn, {}, engine::quat_identity); };
    e.step(0.02f);
    EXPECT_TRUE(e.log().contains("CoreProbe on 'Spawner': missing reference: GameObject (not set)"));
}

TEST_F(Instantiate, APooledCopyIsKeptAndMadeAgainAsTheTemplateWithOldHandlesNull) {
    std::string error;
    engine::TemplateRef t = e.scenes().find_template("Turret", error);
    ASSERT_TRUE(t) << error;
    GameObject* a = e.instantiate_pooled(t, {5, 0, 0}, engine::quat_identity);
    ASSERT_NE(a, nullptr);
    GameObject* barrel = a->find_child("Barrel");
    // Play changes it: a field, a flag, a pose; a child and a component are
    // destroyed inside it and another component is added.
    a->get_component<Probe>()->count = 99;
    barrel->set_local_position({3, 3, 3});
    const Ref<GameObject> old_root(a), old_barrel(barrel);
    const Ref<Probe> old_probe(a->get_component<Probe>());
    GameObject& extra_child = e.create_object("Extra", a);
    f.probe(extra_child, "extra");
    e.step(0.02f);
    e.destroy_now(*barrel->get_component<Probe>());
    EXPECT_EQ(barrel->get_component<Probe>(), nullptr);
    f.probe(*a, "added");
    e.destroy(*a);
    e.step(0.02f);
    EXPECT_EQ(old_root, nullptr);
    EXPECT_EQ(old_probe, nullptr);
    EXPECT_EQ(e.find("Turret"), nullptr);
    EXPECT_EQ(e.find("Extra"), nullptr); // a child added at run time goes with it
    EXPECT_EQ(e.pool_count(t).kept, 1u);
    f.take();

    GameObject* b = e.instantiate_pooled(t, {-5, 0, 0}, engine::quat_identity);
    EXPECT_EQ(b, a); // the same memory...
    EXPECT_EQ(old_root, nullptr); // ...a new object to every handle taken before
    EXPECT_EQ(old_barrel, nullptr);
    EXPECT_EQ(e.pool_count(t).in_use, 1u);
    EXPECT_EQ(e.pool_count(t).kept, 0u);
    // Hooks as for a fresh copy, the lost component back, the added one gone.
    EXPECT_EQ(f.take(), (Journal{"turret:created", "turret:enabled", "barrel:created", "barrel:enabled"}));
    GameObject* b_barrel = b->find_child("Barrel");
    ASSERT_NE(b_barrel, nullptr);
    EXPECT_EQ(b->child_count(), 1u);
    EXPECT_EQ(b->get_components<Probe>().size(), 1u);
    auto* top = b->get_component<Probe>();
    auto* low = b_barrel->get_component<Probe>();
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(top->count, 7);
    EXPECT_EQ(top->target.get(), b_barrel);
    EXPECT_EQ(low->buddy.get(), top);
    EXPECT_NEAR(glm::distance(b_barrel->position(), vec3(-5, 1, 0)), 0.f, 1e-5f);
    e.step(0.02f);
    // Started again, and each hook once a frame (it was in the lists before).
    EXPECT_EQ(f.take(), (Journal{"turret:start", "barrel:start", "turret:physics", "barrel:physics", "turret:frame",
                                 "barrel:frame", "turret:after", "barrel:after"}));

    // Copies reserved up front are used first, and get their hooks only then.
    e.reserve_pooled(t, 3);
    EXPECT_EQ(e.pool_count(t).kept, 2u);
    EXPECT_TRUE(f.take().empty());
    GameObject* r = e.instantiate_pooled(t, {1, 0, 0}, engine::quat_identity);
    EXPECT_EQ(f.take(), (Journal{"turret:created", "turret:enabled", "barrel:created", "barrel:enabled"}));
    EXPECT_EQ(r->get_component<Probe>()->target.get(), r->find_child("Barrel"));
    EXPECT_EQ(e.pool_count(t).kept, 1u);
    e.destroy_now(*r);
    f.take();

    // A second copy while the first is in use is a new one; a scene load
    // frees both pools' copies.
    GameObject* c = e.instantiate_pooled(t, {0, 0, 0}, engine::quat_identity);
    EXPECT_NE(c, b);
    EXPECT_EQ(e.pool_count(t).in_use, 2u);
    e.destroy(*c);
    e.step(0.02f);
    EXPECT_EQ(e.pool_count(t).kept, 2u); // r and c
    // A copy whose child was moved out of it is freed, not kept; the child
    // lives on as a plain object.
    const std::size_t kept = e.pool_count(t).kept;
    GameObject* d = e.instantiate_pooled(t, {0, 0, 0}, engine::quat_identity);
    GameObject* moved = d->find_child("Barrel");
    moved->set_parent(nullptr);
    e.destroy(*d);
    e.step(0.02f);
    EXPECT_EQ(e.pool_count(t).kept, kept - 1);
    EXPECT_EQ(e.pool_count(t).in_use, 1u);
    const Ref<GameObject> moved_ref(moved);
    e.destroy(*moved);
    e.step(0.02f);
    EXPECT_EQ(moved_ref, nullptr);

    ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": []})", "empty", &error)) << error;
    EXPECT_EQ(e.pool_count(t).kept + e.pool_count(t).in_use, 0u);
}

} // namespace
} // namespace core_test
