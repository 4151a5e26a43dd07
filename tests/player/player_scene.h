/*
 * Builds the JSON text of a scene with a fully armed player, in which the chosen weapon is active
 * and the other two are switched off. Objects refer to each other by path, such as
 * Player/Bone/Cam, so renaming or moving one means changing its references too. The controller's
 * pick-up fields name templates instead of scene objects. The text is joined from raw strings,
 * with small lambdas supplying the three weapons under Bone. Callers load the result into an
 * engine and run a few frames before they rely on it.
 */
#pragma once
// The player of the low-poly set with its three real weapons (the weapon
// templates), a shot handler and pool, on a wide floor. Shared by the
// pick-up and weapon-in-the-hands tests.
#include <string>

// in_hands must be exactly Rifle, Pistol or Axe; with other text all three weapons start inactive.
inline std::string armed_player_scene(const char* in_hands = "Rifle") {
    // Gives true or false as JSON text, to be pasted in without quotes. The std::string makes this
    // a comparison of characters, not of pointers.
    auto active = [&](const char* w) { return std::string(in_hands) == w ? "true" : "false"; };
    // Makes one weapon from a template and overrides the references that depend on this scene: the
    // player, the camera and the animated body. For the axe, name is Axe, tmpl is weapon_fireaxe
    // and type is axe, the component that receives the overrides. pos is a JSON array already
    // written as text and goes in unquoted.
    auto weapon = [&](const char* name, const char* tmpl, const char* type, const char* pos) {
        return std::string(R"({"template": ")") + tmpl + R"(", "name": ")" + name + R"(", "active": )" + active(name) +
               R"(, "position": )" + pos + R"(, "overrides": [{"component": ")" + type +
               R"(", "fields": {"player": "Player", "Cam": "Player/Bone/Cam", "ani": "Player/Body"}}]})";
    };
    // The floor box is 1 thick and centred at -0.5, so its top is at y 0. The weapons spliced in
    // under Bone must keep the names Rifle, Pistol and Axe, because the controller's fields point
    // at those paths. The commas between them are added by hand, with none after the last, as JSON
    // requires.
    return std::string(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
        {"name": "Registry", "tag": "targets", "components": [{"type": "targets_for_bunny"}]},
        {"name": "Pool", "tag": "rycle", "components": [{"type": "recyle_inst"}]},
        {"name": "Shots", "components": [{"type": "shoot_handle"}]},
        {"name": "Player", "tag": "Player", "position": [0, 1.05, 0], "components": [
            {"type": "CharacterController"},
            {"type": "AudioSource", "playOnAwake": false, "loop": true},
            {"type": "polygon_fps_controller", "aim_point": "Hud/Cross", "shoot_handle": "Shots", "player_health": 100,
             "ammo_gui": "Hud/Ammo", "health_gui": "Hud/Health", "vertical_aim_bone_default": "Player/Bone",
             "min_angle": -80, "max_angle": 80, "vertical_speed": 100, "horizontal_speed": 100,
             "ani": "Player/Body", "controller": "Player", "walk_sound": "Player", "cam": "Player/Bone/Cam",
             "heads": ["Player/Head"],
             "lamp_a": "pickup_lamp_a", "lamp_laser_a": "pickup_lamp_laser_a", "lamp_laser_b": "pickup_lamp_laser_b",
             "laser_a": "pickup_laser_a", "red_dot_a": "pickup_red_dot_a", "red_dot_b": "pickup_red_dot_b",
             "red_dot_c": "pickup_red_dot_c", "red_dot_d": "pickup_red_dot_d", "red_dot_e": "pickup_red_dot_e",
             "scope_a": "pickup_scope_a", "scope_b": "pickup_scope_b", "scope_c": "pickup_scope_c",
             "suppressor_a": "pickup_suppressor_a", "suppressor_c": "pickup_suppressor_c",
             "suppressor_d": "pickup_suppressor_d", "drop_assault57": "pickup_assault57",
             "drop_fireaxe": "pickup_fireaxe", "drop_old_pistol": "pickup_old_pistol",
             "assault57_obj": "Player/Bone/Rifle", "old_pistol_obj": "Player/Bone/Pistol", "click": "equip_click",
             "active_assault57": "Player/Bone/Rifle", "active_fireaxe": "Player/Bone/Axe",
             "active_old_pistol": "Player/Bone/Pistol",
             "Icon_assault57": "Hud/IconRifle", "Icon_fireaxe": "Hud/IconAxe", "Icon_old_pistol": "Hud/IconPistol",
             "animator_obj": "Player/Body"}],
         "children": [
            {"name": "Bone", "position": [0, 0.6, 0], "children": [
                {"name": "Cam", "components": [{"type": "Camera"}]},
                )") + weapon("Rifle", "weapon_assault57", "assault57", "[0.2, -0.2, 0.4]") + ",\n" +
           weapon("Pistol", "weapon_old_pistol", "old_pistol", "[0.2, -0.2, 0.4]") + ",\n" +
           weapon("Axe", "weapon_fireaxe", "axe", "[0.3, -0.3, 0.3]") + R"(]},
            {"name": "Head"},
            {"name": "Body", "components": [{"type": "Animator", "parameters": [
                "legs: int", "legs_speed: float", "assault57: int", "old_pistol: int", "axe: int",
                "weapon_speed: float", "Power_bolt: float"]}]}]},
        {"name": "Hud", "children": [
            {"name": "Cross"}, {"name": "IconRifle"}, {"name": "IconAxe"}, {"name": "IconPistol"},
            {"name": "Ammo", "components": [{"type": "TextMesh"}]},
            {"name": "Health", "components": [{"type": "TextMesh"}]}]}]})";
}
