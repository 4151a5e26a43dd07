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
#include "player/pick_up_table.h"
#include "player/polygon_fps_controller.h"
#include "weapons/assault57.h"
#include "weapons/old_pistol.h"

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

// Mounts `m` on `gun`, dropping what it displaces; true when taken.
template <class Drop>
void mount(firearm& gun, const pick_up::Mount& m, Drop&& drop) {
    for (const pick_up::Attachment& off : m.displaces) {
        if (!(gun.*off.flag)) continue;
        drop(off.id);
        gun.*off.flag = false;
    }
    gun.*m.what.flag = true;
    gun.change_equipment();
}

} // namespace

void polygon_fps_controller::picking_up(const std::string& which) {
    auto drop = [this](std::string_view id) { Drop(std::string(id)); };
    auto click_at_player = [this] { engine::play_clip_at_point(engine(), click, game_object().position()); };

    if (assault57_bool) {
        if (const pick_up::Mount* m = pick_up::rifle_mount(which)) {
            assault57& rifle = *engine::Ref<assault57>(assault57_obj->get_component<assault57>());
            click_at_player();
            destroy = true;
            if (m->holder == pick_up::Holder::under_barrel) rifle.Equipment_holder_b_bool = true;
            if (m->holder == pick_up::Holder::sight_rail) rifle.Equipment_holder_a_bool = true;
            if (which == "red_dot_a") log().info("worked");
            mount(rifle, *m, drop);
        }
    }
    if (old_pistol_bool) {
        if (const pick_up::Mount* m = pick_up::pistol_mount(which)) {
            old_pistol& pistol = *engine::Ref<old_pistol>(old_pistol_obj->get_component<old_pistol>());
            click_at_player();
            destroy = true;
            mount(pistol, *m, drop);
        }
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
