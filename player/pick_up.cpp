// The use action, pick-up and drop of polygon_fps_controller: look at a
// pick-up (tag "eq") and press E. A weapon replaces the one in the hands,
// which is dropped; an attachment is mounted on the firearm in the hands and
// whatever it displaces is dropped. Attachment flags stay on the weapon
// components, so a weapon put away and taken again keeps what it had.
#include <fmt/format.h>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "player/equipment.h"
#include "player/polygon_fps_controller.h"
#include "player/weapon_in_hands.h"

void polygon_fps_controller::action_execute() {
    const engine::GameObject& eye = *cam;
    engine::RaycastHit hit;
    if (!engine::raycast(engine(), eye.position(), eye.forward(), hit)) return;
    if (!hit.object->compare_tag("eq")) return;
    engine::GameObject& taken = *hit.body_object;
    destroy = false;
    // A tagged pick-up without its marker is a scene error: the missing
    // reference is logged and nothing is taken.
    picking_up(engine::Ref<equipment>(taken.get_component<equipment>())->ID);
    if (destroy) engine().destroy(taken);
}

namespace {

// The weapon component on a weapon object of the hands (a scene error when
// there is none: a missing reference, logged, and nothing is taken).
weapon_in_hands& weapon_on(engine::GameObject& o) {
    if (auto* w = o.get_component<weapon_in_hands>()) return *w;
    throw engine::MissingReference(fmt::format("'{}' carries no weapon", o.path()));
}

} // namespace

void polygon_fps_controller::picking_up(const std::string& which) {
    const std::function<void(std::string_view)> drop = [this](std::string_view id) { Drop(std::string(id)); };
    auto click_at_player = [this] { engine::play_clip_at_point(engine(), click, game_object().position()); };

    if (assault57_bool && weapon_on(*assault57_obj).mount(which, drop)) {
        click_at_player();
        destroy = true;
        if (which == "red_dot_a") log().info("worked");
    }
    if (old_pistol_bool && weapon_on(*old_pistol_obj).mount(which, drop)) {
        click_at_player();
        destroy = true;
    }
    if (which == "Assault57" || which == "axe" || which == "old_pistol") {
        destroy = true;
        // The weapon in the hands goes back into the level first.
        check_weapon_drop();
        if (which == "Assault57") take_rifle();
        else if (which == "axe") take_axe();
        else take_pistol();
    }
}

void polygon_fps_controller::check_weapon_drop() {
    if (active_assault57->active_self()) Drop("Assault57");
    if (active_fireaxe->active_self()) Drop("axe");
    if (active_old_pistol->active_self()) Drop("old_pistol");
}

void polygon_fps_controller::Drop(const std::string& which) {
    struct Entry {
        std::string_view id;
        engine::TemplateRef polygon_fps_controller::*pick_up;
        bool lifted; // 2 units up, so a weapon does not land inside the player
    };
    using P = polygon_fps_controller;
    static constexpr Entry table[] = {
        {"lamp_a", &P::lamp_a, false},
        {"lamp_laser_b", &P::lamp_laser_b, false},
        {"laser_a", &P::laser_a, false},
        {"lamp_laser_a", &P::lamp_laser_a, false},
        {"red_dot_a", &P::red_dot_a, false},
        {"red_dot_b", &P::red_dot_b, false},
        {"red_dot_c", &P::red_dot_c, false},
        {"red_dot_d", &P::red_dot_d, false},
        {"red_dot_e", &P::red_dot_e, false},
        {"scope_a", &P::scope_a, false},
        {"scope_b", &P::scope_b, false},
        {"scope_c", &P::scope_c, false},
        {"suppressor_a", &P::suppressor_a, false},
        {"suppressor_c", &P::suppressor_c, false},
        {"suppressor_d", &P::suppressor_d, true},
        {"Assault57", &P::drop_assault57, true},
        {"axe", &P::drop_fireaxe, true},
        {"old_pistol", &P::drop_old_pistol, true},
    };
    const engine::GameObject& self = game_object();
    for (const Entry& e : table) {
        if (e.id != which) continue;
        const engine::vec3 at = self.position() + (e.lifted ? engine::vec3{0.f, 2.f, 0.f} : engine::vec3{0.f});
        engine().instantiate(this->*e.pick_up, at, self.rotation());
        return;
    }
}
