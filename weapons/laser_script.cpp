/*
 * Casts a ray from the emitter each frame and gives both laser objects the same hit position and
 * rotation. The three references must be set, as they are dereferenced directly.
 */
#include "weapons/laser_script.h"

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"

void laser_script::on_frame() {
    const engine::GameObject& from = *originShooting;
    engine::RaycastHit hit;
    if (!engine::raycast(engine(), from.position(), from.forward(), hit)) return;
    // The rotation looks along the surface normal, with world up fixing the roll.
    const engine::quat facing = engine::quat_look_rotation(hit.normal, engine::vec3_up);
    point->set_position(hit.point);
    point->set_rotation(facing);
    start_laser->set_position(hit.point);
    start_laser->set_rotation(facing);
}

ENGINE_COMPONENT(laser_script, "laser_script") {
    t.field("point", &laser_script::point);
    t.field("originShooting", &laser_script::originShooting);
    t.field("start_laser", &laser_script::start_laser);
}
