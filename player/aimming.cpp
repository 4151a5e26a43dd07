// The aiming step of polygon_fps_controller, run after every frame's updates.
#include "platform/engine/engine.h"
#include "player/aim_rules.h"
#include "player/polygon_fps_controller.h"

// Packs input, speeds, limits and pending recoil into one aim_rules step, then turns the player by
// the yaw and the aim bone by the pitch. While aiming, mouse_x 1 at 0.02 s and speed 100 yields 1
// degree of yaw.
void polygon_fps_controller::aimming() {
    const engine::Input& in = input();
    aim_rules::Input a;
    a.aiming = in.button(engine::InputButton::Fire2);
    a.mouse_x = in.axis(engine::InputAxis::MouseX);
    a.mouse_y = in.axis(engine::InputAxis::MouseY);
    a.dt = time().frame_time();
    a.horizontal_speed = horizontal_speed;
    a.vertical_speed = vertical_speed;
    // The kick of the last shot is used up here, once.
    a.kick_vertical = vertical_float_spread;
    a.kick_horizontal = horizontal_float_spread;
    vertical_float_spread = 0.f;
    horizontal_float_spread = 0.f;
    // Pitch carries over in this field, not from the bone, whose angles could read -10 back as
    // 350.
    a.pitch = saved_roation_X;
    a.min_angle = min_angle;
    a.max_angle = max_angle;
    const aim_rules::Result r = aim_rules::step(a);

    engine::GameObject& self = game_object();
    const engine::vec3 e = self.euler_angles();
    // Yaw is a change added to the current angle, whereas pitch below replaces the bone's x
    // outright.
    self.set_euler_angles({e.x, e.y + r.yaw_delta, e.z});
    saved_roation_X = r.pitch;
    engine::GameObject& bone = *vertical_aim_bone_default;
    const engine::vec3 b = bone.euler_angles();
    bone.set_euler_angles({r.pitch, b.y, b.z});
}
