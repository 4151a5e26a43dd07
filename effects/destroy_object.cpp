/*
 * Keeps separate strengths for a door and its glass and carries out the break when one falls below
 * 0. Input_damage routes each hit to one of the two, and the break operations can also be called
 * directly. Breaking the door may break the glass as well, but breaking the glass leaves the
 * door's own strength alone.
 */
#include "effects/destroy_object.h"

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/render/mesh_renderer.h"

namespace {
// Removes the one component that get_component returns for T, and does nothing when the object has
// none.
template <class T>
void remove_component(engine::GameObject& o) {
    if (T* c = o.get_component<T>()) o.engine().destroy_now(*c);
}
} // namespace

void destroy_object::Input_damage(int value, bool is_glass) {
    if (is_glass) {
        glass_strenght = engine::saturating_sub(glass_strenght, value);
    } else {
        strenght = engine::saturating_sub(strenght, value);
        // Exactly 0 still holds: with a strength of 50, two hits of 25 leave the door standing and
        // a third brings it to -25.
        if (strenght < 0) Destroy_object();
    }
    if (is_glass && glass_strenght < 0) Destroy_glass();
}

void destroy_object::Destroy_object() {
    if (!is_door) return;
    if (break_able) {
        for (const auto& o : to_disaper) {
            if (!o) continue;
            remove_component<engine::Collider>(*o);
            remove_component<engine::MeshRenderer>(*o);
            remove_component<engine::HingeJoint>(*o);
        }
        for (const auto& o : break_pieces)
            if (o) o->set_active(true);
        // The glass goes with the door here whatever strength it has left.
        if (connected_glass) Destroy_glass();
        // Has to follow Destroy_glass(), which switches this object on; otherwise a whole door
        // would be left standing among the pieces.
        if (door_without_glass) engine().destroy(*door_without_glass);
        return;
    }
    // A door that is not breakable loses only its hinge and keeps its mesh and collider.
    remove_component<engine::HingeJoint>(game_object());
    // Loose, it is just wood or metal to shots and blows.
    if (game_object().compare_tag("wood_door")) game_object().set_tag("wood");
    else if (game_object().compare_tag("metall_door")) game_object().set_tag("metall");
}

void destroy_object::Destroy_glass() {
    if (!is_door) return;
    if (auto* audio = engine().system<engine::AudioSystem>())
        if (glass_breaks) audio->play_clip_at_point(glass_breaks, game_object().position());
    for (const auto& o : to_disaper_glass) {
        if (!o) continue;
        // The frame parts keep their colliders but still lose their renderers below, as
        // door_without_glass is switched on in their place.
        if (o->name() != "left" && o->name() != "right") remove_component<engine::Collider>(*o);
        remove_component<engine::MeshRenderer>(*o);
    }
    for (const auto& o : break_pieces_glass)
        if (o) o->set_active(true);
    if (door_without_glass) door_without_glass->set_active(true);
}

ENGINE_COMPONENT(destroy_object, "destroy_object") {
    t.field("strenght", &destroy_object::strenght);
    t.field("glass_strenght", &destroy_object::glass_strenght);
    t.field("is_door", &destroy_object::is_door);
    t.field("break_able", &destroy_object::break_able);
    t.field("connected_glass", &destroy_object::connected_glass);
    t.field("break_pieces", &destroy_object::break_pieces);
    t.field("to_disaper", &destroy_object::to_disaper);
    t.field("break_pieces_glass", &destroy_object::break_pieces_glass);
    t.field("to_disaper_glass", &destroy_object::to_disaper_glass);
    t.field("door_without_glass", &destroy_object::door_without_glass);
    t.field("glass_breaks", &destroy_object::glass_breaks);
    t.operation("Input_damage", &destroy_object::Input_damage);
    t.operation("Destroy_object", &destroy_object::Destroy_object);
    t.operation("Destroy_glass", &destroy_object::Destroy_glass);
}
