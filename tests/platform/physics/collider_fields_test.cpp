// The colliders' shared fields come from one description of the base type:
// every collider lists them first and they write the base's members.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"

namespace {

TEST(ColliderFields, SharedFieldsAreDescribedOnceForEveryCollider) {
    // The order matters as much as the names: the loop below compares this list position by
    // position with the start of each collider's field list.
    const std::vector<std::string> shared{"isTrigger", "center", "walkable"};
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}) {
        SCOPED_TRACE(name);
        const engine::ComponentType* t = engine::Registry::global().find(name);
        ASSERT_NE(t, nullptr);
        // Strictly greater, so a collider must list at least one field beyond the three shared
        // ones; stopping here also keeps the indexing below in range.
        ASSERT_GT(t->fields.size(), shared.size());
        for (std::size_t i = 0; i < shared.size(); ++i) EXPECT_EQ(t->fields[i].name, shared[i]);
    }
    engine::Engine e(engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    auto* capsule = e.create_object("Pill").add_component<engine::CapsuleCollider>();
    const engine::ComponentType& t = *engine::Registry::global().find("CapsuleCollider");
    *static_cast<bool*>(t.field("isTrigger")->address(*capsule)) = true;
    *static_cast<engine::vec3*>(t.field("center")->address(*capsule)) = engine::vec3(0, 1, 0);
    // The values were written through the description's untyped addresses, so reading them back as
    // plain members shows that those addresses lead into this very capsule.
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_EQ(capsule->center, engine::vec3(0, 1, 0));
}

} // namespace
