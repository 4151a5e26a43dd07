// The body mirror on its own: entries added, found and removed in constant
// time, ids never reused, ownership kept both ways, bodies ordered parents
// first; and the snapshot an idle world compares when its field clock moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/internal/body_mirror.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace {

using namespace engine;
using namespace engine::physics_internal;

// Components of an engine's scene, mirrored a second time by a mirror of the test's own.
struct MirrorScene : ::testing::Test {
    // Declared before the mirror, so it is destroyed after it: the components that the mirror's
    // entries point at outlive those entries.
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    BodyMirror mirror;

    // Makes a new object on every call, so two boxes never share one; with no parent given, the
    // object stands outside any other object's tree.
    BoxCollider& box(const char* name, GameObject* parent = nullptr) {
        return *e.create_object(name, parent).add_component<BoxCollider>();
    }
};

// Entries sit in a dense list, each knowing its slot. Erasing fills the hole with the last entry,
// so positions may change while ids and lookups by component must not.
TEST_F(MirrorScene, CollidersComeAndGoInAnyOrderAndKeepTheirEntries) {
    std::vector<BoxCollider*> boxes;
    for (const char* n : {"A", "B", "C", "D"}) boxes.push_back(&box(n));
    // Copied out as values, because they are compared after entries have moved and after the first
    // one has been erased.
    std::vector<std::uint64_t> ids;
    for (BoxCollider* b : boxes) {
        ColliderEntry* entry = mirror.add(*b);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->collider, b);
        EXPECT_EQ(entry->game_object, &b->game_object());
        EXPECT_EQ(proxy_of(entry->object.get()), entry) << "Bullet's object leads back to the entry";
        EXPECT_FALSE(entry->character);
        ids.push_back(entry->id);
    }
    EXPECT_EQ(mirror.add(*boxes[1]), nullptr) << "a collider has one entry";
    EXPECT_EQ(mirror.colliders().size(), 4u);

    // The first goes: the last takes its place, and every entry is still found.
    mirror.erase(*mirror.find(*boxes[0]));
    EXPECT_EQ(mirror.find(*boxes[0]), nullptr);
    ASSERT_EQ(mirror.colliders().size(), 3u);
    // A, B, C, D sat in slots 0 to 3. Erasing A moves D into slot 0 and gives D, B, C.
    EXPECT_EQ(mirror.colliders()[0]->collider, boxes[3]);
    // The moved entry's stored slot has to be rewritten too: D must now say 0 rather than 3, or a
    // later erase by slot would hit the wrong place.
    for (std::size_t i = 0; i < mirror.colliders().size(); ++i) EXPECT_EQ(mirror.colliders()[i]->slot, i);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(mirror.find(*boxes[static_cast<std::size_t>(i)])->id, ids[static_cast<std::size_t>(i)]);

    // Back again: a new id, so pairs keyed by the old one cannot be mistaken for its.
    ColliderEntry* again = mirror.add(*boxes[0]);
    for (std::uint64_t id : ids) EXPECT_NE(again->id, id);
    // A comes back at the end, giving D, B, C, A; its old slot 0 stays with D.
    ASSERT_EQ(mirror.colliders().back().get(), again);
    mirror.erase(*again); // the last one: nothing else moves
    ASSERT_EQ(mirror.colliders().size(), 3u);
    EXPECT_EQ(mirror.colliders()[0]->collider, boxes[3]);
    EXPECT_EQ(mirror.colliders()[1]->collider, boxes[1]);
    EXPECT_EQ(mirror.colliders()[2]->collider, boxes[2]);

    auto* cc = e.create_object("Player").add_component<CharacterController>();
    // A character controller goes through the same add as the boxes and gets a collider entry too,
    // told apart by this flag.
    EXPECT_TRUE(mirror.add(*cc)->character);
}

TEST_F(MirrorScene, OwnershipIsKeptOnBothSidesAndBodiesComeParentsFirst) {
    // Root > Arm > Hand, a body on each, added leaves first; and a loose Crate.
    GameObject& root = e.create_object("Root");
    GameObject& arm = e.create_object("Arm", &root);
    GameObject& hand = e.create_object("Hand", &arm);
    GameObject& crate = e.create_object("Crate");
    std::vector<Rigidbody*> rbs;
    // The indices used below follow this order: 0 is Hand, 1 is Crate, 2 is Arm and 3 is Root.
    for (GameObject* o : {&hand, &crate, &arm, &root}) rbs.push_back(o->add_component<Rigidbody>());
    for (Rigidbody* rb : rbs) ASSERT_NE(mirror.add(*rb), nullptr);
    EXPECT_EQ(mirror.add(*rbs[0]), nullptr);

    // Asks for the order afresh on every call, so each check below sees the effect of the change
    // just before it.
    const auto names = [&] {
        std::string out;
        for (const BodyEntry* b : mirror.by_depth()) out += b->rb->game_object().name() + " ";
        return out;
    };
    // Crate and Root have depth 0, Arm 1 and Hand 2. Crate was added before Root, so it leads.
    EXPECT_EQ(names(), "Crate Root Arm Hand ") << "by depth, equal depths in the order they came";
    hand.set_parent(nullptr);
    // Hand now shares depth 0 with Crate and Root but follows them, although it was added first:
    // ties keep their places from the previous order, Crate Root Arm Hand.
    EXPECT_EQ(names(), "Crate Root Hand Arm ") << "worked out again when the tree changed";

    BodyEntry* body = mirror.find(*rbs[3]);
    ColliderEntry* part = mirror.add(box("Part", &root));
    ColliderEntry* other = mirror.add(box("Other", &root));
    BodyMirror::set_owner(*part, body);
    BodyMirror::set_owner(*other, body);
    BodyMirror::set_owner(*part, body); // again: no second listing
    EXPECT_EQ(body->owned, (std::vector<ColliderEntry*>{part, other}));
    // Giving a collider a new owner must also take it off the old owner's list, so one call
    // changes both bodies: Root's keeps only Other, and Crate's gains Part.
    BodyMirror::set_owner(*part, mirror.find(*rbs[1]));
    EXPECT_EQ(body->owned, (std::vector<ColliderEntry*>{other}));
    EXPECT_EQ(mirror.find(*rbs[1])->owned, (std::vector<ColliderEntry*>{part}));
    BodyMirror::set_owner(*other, nullptr);
    EXPECT_TRUE(body->owned.empty());
    EXPECT_EQ(BodyMirror::owner_of(part), mirror.find(*rbs[1]));

    // Which pairs may meet: not two parts of one body, not ancestor and
    // descendant bodies, not two bodiless colliders of one tree.
    BodyMirror::set_owner(*other, mirror.find(*rbs[1]));
    // Both colliders hang under Root in the tree, but Crate owns them both by now. The owner
    // decides here, not the place in the tree.
    EXPECT_FALSE(BodyMirror::pair_allowed(part, other)) << "one body";
    // Root's body against Arm's, which is its child. The next check pairs Root with Crate, which
    // share no ancestor, and is allowed.
    EXPECT_FALSE(BodyMirror::pair_allowed(mirror.find(*rbs[3]), mirror.find(*rbs[2]))) << "bones";
    EXPECT_TRUE(BodyMirror::pair_allowed(mirror.find(*rbs[3]), mirror.find(*rbs[1])));
    ColliderEntry* wall = mirror.add(box("Wall"));
    ColliderEntry* sign = mirror.add(box("Sign", &e.create_object("WallTree")));
    // Post hangs under the Wall object itself, and neither has an owner, so the tree alone rules
    // the pair out. Sign, despite its parent's name, belongs to a separate tree.
    ColliderEntry* post = mirror.add(box("Post", &wall->collider->game_object()));
    EXPECT_FALSE(BodyMirror::pair_allowed(wall, post)) << "one bodiless tree";
    EXPECT_TRUE(BodyMirror::pair_allowed(wall, sign));

    mirror.erase(*mirror.find(*rbs[0]));
    EXPECT_EQ(mirror.find(*rbs[0]), nullptr);
    // The bodies were stored as Hand, Crate, Arm, Root. Root fills Hand's place, leaving Root,
    // Crate, Arm, and with depths 0, 0 and 1 that is already the sorted order; Root now precedes
    // Crate.
    EXPECT_EQ(names(), "Root Crate Arm ") << "the last body took the place of the one that went";
}

// Pooled objects come and go all game: an erased entry is handed out again,
// as new, rather than a fresh one taken from the heap.
TEST_F(MirrorScene, ErasedEntriesComeBackAsNewForTheNextAdd) {
    BoxCollider& a = box("A");
    auto& cc = *e.create_object("Walker").add_component<CharacterController>();
    Rigidbody& rb_a = *a.game_object().add_component<Rigidbody>();
    Rigidbody& rb_b = *e.create_object("B").add_component<Rigidbody>();

    ColliderEntry* first = mirror.add(a);
    BodyEntry* body = mirror.add(rb_a);
    BodyMirror::set_owner(*first, body);
    // These flags, and the dirty flag and mass below, are moved away from what a new entry holds,
    // so the checks after reuse can tell a real reset from leftovers.
    first->has_key = first->in_world = true;
    body->dirty = false;
    body->mass = 7.f;
    const std::uint64_t old_id = first->id;
    // The link is dropped before either entry is erased, so neither still refers to the other when
    // it is put aside.
    BodyMirror::set_owner(*first, nullptr);
    mirror.erase(*first);
    mirror.erase(*body);

    // The kept entry served a box and is now asked for by a character controller, so everything
    // tied to the old collider must be replaced, including the character flag.
    ColliderEntry* again = mirror.add(cc);
    ASSERT_EQ(again, first) << "the kept entry is reused";
    EXPECT_EQ(again->collider, &cc);
    EXPECT_TRUE(again->character);
    // The same address returns with a larger id. Code that remembers an entry must therefore
    // compare ids, as the pointer alone cannot tell the old use from the new one.
    EXPECT_GT(again->id, old_id) << "ids are still never reused";
    EXPECT_FALSE(again->has_key);
    EXPECT_FALSE(again->in_world);
    EXPECT_EQ(again->owner, nullptr);
    EXPECT_EQ(proxy_of(again->object.get()), again);
    EXPECT_EQ(mirror.find(cc), again);
    EXPECT_EQ(mirror.find(a), nullptr);

    BodyEntry* body_again = mirror.add(rb_b);
    ASSERT_EQ(body_again, body);
    EXPECT_TRUE(body_again->is_body);
    EXPECT_EQ(body_again->rb, &rb_b);
    EXPECT_TRUE(body_again->dirty);
    // The 7 written for the previous body must not survive into this one.
    EXPECT_EQ(body_again->mass, 1.f);
    EXPECT_TRUE(body_again->owned.empty());
    EXPECT_EQ(body_again->body, nullptr);
    EXPECT_EQ(mirror.find(rb_b), body_again);
    EXPECT_EQ(mirror.find(rb_a), nullptr);
    // One entry, not two: the erased body must leave the depth order as well, even though its
    // memory is in use again.
    ASSERT_EQ(mirror.by_depth().size(), 1u);
    EXPECT_EQ(mirror.by_depth()[0], body_again);
}

// Unlike colliders, joints close the gap by moving up. Filling the hole with the last one would
// give J3, J2, whereas J2, J3 is required here.
TEST_F(MirrorScene, JointsKeepTheirOrderWhenOneGoes) {
    std::vector<HingeJoint*> joints;
    for (const char* n : {"J1", "J2", "J3"}) joints.push_back(e.create_object(n).add_component<HingeJoint>());
    for (HingeJoint* j : joints) ASSERT_NE(mirror.add(*j), nullptr);
    EXPECT_EQ(mirror.add(*joints[0]), nullptr);
    mirror.erase(*mirror.find(*joints[0]));
    ASSERT_EQ(mirror.joints().size(), 2u);
    EXPECT_EQ(mirror.joints()[0]->joint, joints[1]);
    EXPECT_EQ(mirror.joints()[1]->joint, joints[2]);
}

TEST_F(MirrorScene, TheSnapshotSeesEveryMirroredFieldAndWaitingForces) {
    struct Case {
        const char* what;
        // Applied after the snapshot is taken; the flag beside it says whether the snapshot must
        // then report a difference.
        std::function<void(Rigidbody&, BoxCollider&, SphereCollider&)> write;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Rigidbody&, BoxCollider&, SphereCollider&) {}, false},
        {"the values they had", [](Rigidbody& rb, BoxCollider& b, SphereCollider& s) {
             // These repeat the values the components already hold. The comparison is by value, so
             // being written to does not count as a change.
             rb.mass = 1.f;
             b.size = vec3(1.f);
             s.radius = 0.5f;
         }, false},
        {"a velocity set quietly (the world's own write-back)",
         [](Rigidbody& rb, BoxCollider&, SphereCollider&) { rb.velocity.set_quietly(vec3(1.f)); }, true},
        {"mass", [](Rigidbody& rb, BoxCollider&, SphereCollider&) { rb.mass = 2.f; }, true},
        {"isKinematic", [](Rigidbody& rb, BoxCollider&, SphereCollider&) { rb.isKinematic = true; }, true},
        {"a force", [](Rigidbody& rb, BoxCollider&, SphereCollider&) { rb.add_force({1.f, 0.f, 0.f}); }, true},
        {"a wake-up", [](Rigidbody& rb, BoxCollider&, SphereCollider&) { rb.wake_up(); }, true},
        {"a box's size", [](Rigidbody&, BoxCollider& b, SphereCollider&) { b.size = vec3(2.f); }, true},
        {"a box's centre", [](Rigidbody&, BoxCollider& b, SphereCollider&) { b.center = vec3(0.f, 1.f, 0.f); }, true},
        {"a sphere's radius", [](Rigidbody&, BoxCollider&, SphereCollider& s) { s.radius = 1.f; }, true},
        {"isTrigger", [](Rigidbody&, BoxCollider&, SphereCollider& s) { s.isTrigger = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine and mirror for each case, so a write made by one cannot show up in the
        // next.
        Engine engine{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        BodyMirror m;
        GameObject& crate = engine.create_object("Crate");
        auto& b = *crate.add_component<BoxCollider>();
        auto& rb = *crate.add_component<Rigidbody>();
        auto& s = *engine.create_object("Ball").add_component<SphereCollider>();
        m.add(rb);
        // The test sets the shape kinds by hand, one box and one sphere, and does so before the
        // snapshot so that they are part of what it starts from.
        m.add(b)->seen_shape.kind = ColliderShapeKind::box;
        m.add(s)->seen_shape.kind = ColliderShapeKind::sphere;
        FieldSnapshot snapshot;
        snapshot.take(m);
        // Checked before the write, so a difference found afterwards can only come from the case
        // itself. The mirror is not passed in again, so it has to stay alive for as long as the
        // snapshot is asked.
        ASSERT_TRUE(snapshot.unchanged());
        c.write(rb, b, s);
        EXPECT_EQ(!snapshot.unchanged(), c.changed);
    }
}

} // namespace
