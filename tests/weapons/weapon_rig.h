/*
 * Gives the weapon tests a small world in which a rifle, pistol or axe can fire without a scene
 * file. The constructor sets up the surroundings and the templates for what a shot leaves behind.
 * A test then calls make_firearm or make_axe, which hangs the weapon under the player and returns
 * it still switched off, so that fields can be changed before it is activated. After that the test
 * presses buttons, runs frames and looks at the animator's state or counts the objects that
 * appeared.
 */
#pragma once
// A player holding one weapon, built in code: the controller is there for
// its fields only (switched off, so the tests set its motion flags), with a
// shot handler, a pool and a wall 10 units ahead. Frames are 0.02 s.
#include <string>

#include "effects/recyle_inst.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "player/polygon_fps_controller.h"
#include "weapons/assault57.h"
#include "weapons/axe.h"
#include "weapons/muzzle_flash.h"
#include "weapons/old_pistol.h"
#include "weapons/shoot_handle.h"

// The raw pointers refer to objects that live in e and are valid only as long as it is. gun stays
// null until one of the make functions has run, and give_objects and state depend on it.
struct WeaponRig {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    engine::GameObject* player = nullptr;
    engine::GameObject* cam = nullptr;
    engine::GameObject* gun = nullptr;
    engine::GameObject* head = nullptr;
    polygon_fps_controller* pc = nullptr;
    shoot_handle* shots = nullptr;
    // Templates for the flash, the sound carrier and the bullet shell. They refer to staged
    // objects, which serve as patterns to copy from.
    engine::TemplateRef flash_t, carrier_t, shell_t;

    WeaponRig() {
        engine::GameObject& pool = e.create_object("Pool");
        pool.set_tag("rycle");
        pool.add_component<recyle_inst>();
        shots = e.create_object("Shots").add_component<shoot_handle>();
        engine::GameObject& wall = e.create_object("Wall");
        wall.set_tag("stone");
        // The box is 1 deep, so shots meet its front at z = 9.5. Its centre is level with the
        // camera, which sits 1 above the player.
        wall.set_position({0.f, 1.f, 10.f});
        wall.add_component<engine::BoxCollider>()->size = {20.f, 20.f, 1.f};

        player = &e.create_object("Player");
        pc = player->add_component<polygon_fps_controller>();
        pc->set_enabled(false);
        pc->shoot_handle = shots->game_object();
        head = &e.create_object("Head", player);
        pc->heads.push_back(*head);
        cam = &e.create_object("Cam", player);
        cam->set_local_position({0.f, 1.f, 0.f});

        engine::GameObject& f = e.create_staged("Flash", nullptr);
        auto* mf = f.add_component<muzzle_flash>();
        // A shrink budget of 0 would end the flash in its first frame. With 0.2 and steps of 0.1
        // it lasts long enough to be counted.
        mf->decrease_time = 0.2f, mf->step_size_decrease = 0.1f;
        flash_t = {"Flash", f};
        engine::GameObject& c = e.create_staged("Carrier", nullptr);
        // Off, so a copy is silent until something plays it.
        c.add_component<engine::AudioSource>()->playOnAwake = false;
        carrier_t = {"Carrier", c};
        engine::GameObject& s = e.create_staged("Shell", nullptr);
        s.add_component<engine::BoxCollider>()->size = engine::vec3{0.02f};
        s.add_component<engine::Rigidbody>();
        shell_t = {"Shell", s};
    }

    void frames(int n) { e.run_frames(n, 0.02f); }
    void hold_fire(bool on) { e.input().set_button(engine::InputButton::Fire1, on); }
    void hold_aim(bool on) { e.input().set_button(engine::InputButton::Fire2, on); }
    // Looks at root objects only: anything placed under a parent, such as the weapon's own parts,
    // is not counted.
    int count_named(const std::string& name) {
        int n = 0;
        for (engine::GameObject* r : e.root_objects())
            if (r->name() == name) ++n;
        return n;
    }

    // Points every object field of `c` named in `names` at a new child of the weapon.
    void give_objects(engine::Component& c, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            // The field is looked up by its name at run time, so the compiler does not catch a
            // misspelt one. Each name has to match an object field of the component exactly,
            // because the result is used without a check.
            const engine::FieldInfo* fi = c.type().field(n);
            engine::GameObject& o = e.create_object(n, gun);
            fi->set_ref(fi->address(c), &o);
        }
    }

    // Declares the parameters of all three weapons, so the same animator serves whichever is
    // built. The rebuild comes after the list is filled in, so that it works from the full list.
    engine::Animator& add_animator(engine::GameObject& on) {
        auto* a = on.add_component<engine::Animator>();
        a->parameters = {"assault57: int", "old_pistol: int", "axe: int", "weapon_speed: float",
                         "Power_bolt: float"};
        a->rebuild();
        return *a;
    }

    // Builds a rifle or pistol with every accessory object in place. The caller has to switch the
    // gun on itself, after any changes to its fields.
    template <class Gun>
    Gun& make_firearm() {
        gun = &e.create_object("Gun", player);
        gun->set_active(false); // filled in first, as a scene load would
        Gun& g = *gun->add_component<Gun>();
        g.player = *player;
        g.Cam = *cam;
        g.ani = add_animator(*gun);
        g.muzzle = flash_t;
        g.Clip_on_point = carrier_t;
        g.bullet_shell = shell_t;
        // Four different names, so a test can tell from the clip which sound was chosen: loud or
        // quiet, and reload with an empty or a partly filled magazine.
        g.shoot_sound.name = "loud";
        g.silence_shoot_sound.name = "quiet";
        g.reload_empty.name = "reload empty";
        g.reload_unempty.name = "reload";
        // The two origins differ in z, 0.5 against 0.8, so the position of a shot shows whether
        // the suppressor was taken into account.
        g.shoot_origin_none_suppressor = {0.f, 0.f, 0.5f};
        g.shoot_origin_suppressor = {0.f, 0.f, 0.8f};
        g.Joule = 20;
        g.magazine_max = 30;
        g.Power_bolt = -1.f;
        give_objects(g, {"Shoot_start_point", "Bullet_shell_output", "Equipment_holder_a", "Equipment_holder_b",
                         "lamp_a", "lamp_laser_a", "lamp_laser_b", "laser_a", "red_dot_a", "red_dot_b",
                         "red_dot_c", "red_dot_d", "red_dot_e", "scope_a", "scope_b", "scope_c", "suppressor_a",
                         "suppressor_mac10", "suppressor_c", "suppressor_d", "red_dot_c_cam_obj",
                         "red_dot_e_cam_obj", "scope_a_cam_obj", "scope_b_cam_obj", "scope_c_cam_obj"});
        // This name is asked for only when the pistol is built; for another gun the lookup is left
        // out at compile time.
        if constexpr (std::is_same_v<Gun, old_pistol>) give_objects(g, {"Equipment_holder"});
        return g;
    }

    // The axe needs neither flash nor shell templates, only the carrier for its sounds and two
    // objects of its own.
    axe& make_axe() {
        gun = &e.create_object("Axe", player);
        gun->set_active(false);
        axe& a = *gun->add_component<axe>();
        a.player = *player;
        a.Cam = *cam;
        a.ani = add_animator(*gun);
        a.Clip_on_point = carrier_t;
        give_objects(a, {"hit_collider", "Shoot_start_point"});
        // Has to follow give_objects, which creates the object this field points to. The collider
        // starts switched off, so a test can see when a swing turns it on.
        a.hit_collider->set_active(false);
        return a;
    }

    // Reads from the weapon's animator, not the player's, so a weapon must have been made first.
    int state(const char* parameter) { return gun->get_component<engine::Animator>()->get_integer(parameter); }
};
