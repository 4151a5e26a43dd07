/*
 * Reacts to a collision by testing the struck collider's tag, then acting on components of the
 * collision's game object. The tag tests are separate ifs, not an else chain, so the last one also
 * runs after a monster, wood or petrol hit.
 */
#include "weapons/flame_script.h"

#include "effects/destory_simple.h"
#include "effects/petrol_can.h"
#include "enemies/bunny_receive_dmg.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

void flame_script::on_collision_begin(const engine::Collision& collision) {
    engine::GameObject& other = *collision.game_object;
    const engine::GameObject& hit = collision.collider->game_object();
    if (hit.compare_tag("body")) {
        bunny_receive_dmg& part = engine::Ref<bunny_receive_dmg>(other.get_component<bunny_receive_dmg>()).checked();
        part.Burn_me();
        part.take_dmg(100);
    }
    if (hit.compare_tag("wood"))
        if (auto* prop = other.get_component<destory_simple>()) {
            prop->Receive_DMG(dmg, true);
            // Control still reaches the last test, which uses game_object() again, so destroy must
            // leave the object usable until this call returns.
            engine().destroy(game_object());
        }
    if (hit.compare_tag("petrol")) {
        engine::Ref<petrol_can>(other.get_component<petrol_can>())->explosion_on();
        engine().destroy(game_object());
    }
    if (hit.compare_tag("glass"))
        if (auto* prop = other.get_component<destory_simple>()) prop->Destroyy();
    // A kinematic body no longer answers to forces, which holds the fireball where it struck.
    if (!hit.compare_tag("fireball"))
        if (auto* body = game_object().get_component<engine::Rigidbody>()) body->isKinematic = true;
}

ENGINE_COMPONENT(flame_script, "flame_script") { t.field("dmg", &flame_script::dmg); }
