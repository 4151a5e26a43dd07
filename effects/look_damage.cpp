/*
 * Casts a ray from the camera and deals damage to the first object it hits, either on the F key or
 * through the deal_damage operation. The tag of that object selects one branch, which plays the
 * surface's effect and passes the damage to whichever component handles it. The pool and the
 * damage components are optional, so a partly built scene still works.
 */
#include "effects/look_damage.h"

#include "effects/destory_simple.h"
#include "effects/destroy_object.h"
#include "effects/petrol_can.h"
#include "effects/recyle_inst.h"
#include "effects/to_parent_connect.h"
#include "enemies/bunny_receive_dmg.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

void look_damage::on_frame() {
    if (input().key_down(engine::KeyCode::F)) deal_damage(dmg);
}

void look_damage::deal_damage(int amount) {
    engine::GameObject& eye = cam.checked();
    engine::RaycastHit hit;
    if (!engine::raycast(engine(), eye.position(), eye.forward(), hit)) return;
    engine::GameObject& o = *hit.object;
    const engine::vec3 back = eye.position() - hit.point;
    engine::GameObject* pool_object = engine().find_with_tag("rycle");
    // A null pool skips the effects only; damage is still dealt.
    recyle_inst* pool = pool_object ? pool_object->get_component<recyle_inst>() : nullptr;
    auto push = [&](float force) {
        if (hit.rigidbody) hit.rigidbody->add_explosion_force(force, hit.point, 10.f);
    };

    if (o.compare_tag("body")) {
        // Passed on unscaled, even for a head; the fourfold head damage belongs to crowbar_hit.
        if (auto* part = o.get_component<bunny_receive_dmg>()) part->take_dmg(amount);
        if (pool) pool->blood_particle_new(hit.point, back);
    } else if (o.compare_tag("petrol")) {
        if (pool) pool->metall_particle_new(hit.point, back);
        if (auto* can = o.get_component<petrol_can>()) can->explosion_on();
    } else if (o.compare_tag("metall")) {
        if (pool) pool->metall_particle_new(hit.point, back);
        // Integer division: 25 gives a force of 2, and anything from 0 to 9 gives none.
        push(static_cast<float>(amount / 10));
    } else if (o.compare_tag("stone") || o.compare_tag("Untagged")) {
        if (pool) pool->stone_particle_new(hit.point, back);
    } else if (o.compare_tag("dirt")) {
        if (pool) pool->dirt_particle_new(hit.point, back);
    } else if (o.compare_tag("wood")) {
        if (pool) pool->wood_particle_new(hit.point, back);
        if (auto* prop = o.get_component<destory_simple>()) {
            push(static_cast<float>(amount));
            // Bypasses Receive_DMG, so the prop does not catch fire. It breaks below 0 only: 25
            // damage on 25 health leaves it standing.
            prop->current_health -= amount;
            if (prop->current_health < 0) prop->Destroyy();
        }
    } else if (o.compare_tag("wood_door") || o.compare_tag("metall_door")) {
        if (pool) pool->wood_particle_new(hit.point, back);
        // Both door kinds lower the door's own strength; the pane is reached through its own
        // "glass" tag below.
        if (auto* door = o.get_component<destroy_object>()) door->Input_damage(amount, false);
    } else if (o.compare_tag("glass")) {
        if (pool) pool->glass_particle_new(hit.point, back);
        if (auto* pane = o.get_component<to_parent_connect>()) pane->hitted_glass(amount);
    }
}

ENGINE_COMPONENT(look_damage, "look_damage") {
    t.field("cam", &look_damage::cam);
    t.field("dmg", &look_damage::dmg);
    t.operation("deal_damage", &look_damage::deal_damage);
}
