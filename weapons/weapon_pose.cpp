/*
 * Remembers the model's starting local pose, then each frame matches the animator's integer
 * against the pose table and moves the model part of the way there.
 */
#include "weapons/weapon_pose.h"

#include <algorithm>

#include "platform/engine/engine.h"

void weapon_pose::on_start() {
    rest_position_ = model->local_position();
    rest_rotation_ = model->local_rotation();
}

void weapon_pose::on_frame() {
    // A weapon template not yet wired to the player's animator just rests.
    if (!animator) return;
    const engine::Animator& a = *animator;
    // The name lookup runs once per animator; a different animator object fetches a fresh id.
    if (ids_for_ != &a) {
        id_ = a.parameter_id(parameter);
        ids_for_ = &a;
    }
    const int value = a.get_integer(id_);
    engine::vec3 offset{0.f};
    engine::quat turn = engine::quat_identity;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != value) continue;
        // The first match wins; a list shorter than values leaves that part at rest.
        if (i < rotations.size()) turn = engine::quat_from_euler(rotations[i]);
        if (i < offsets.size()) offset = offsets[i];
        break;
    }
    engine::GameObject& m = *model;
    // At speed 12, a 1/60 s frame covers 0.2 of the remaining way; the clamp keeps long frames
    // from overshooting.
    const float t = engine::clamp01(time().frame_time() * speed);
    m.set_local_position(engine::lerp(m.local_position(), rest_position_ + offset, t));
    m.set_local_rotation(glm::slerp(m.local_rotation(), rest_rotation_ * turn, t));
}

ENGINE_COMPONENT(weapon_pose, "weapon_pose") {
    t.field("animator", &weapon_pose::animator);
    t.field("parameter", &weapon_pose::parameter);
    t.field("model", &weapon_pose::model);
    t.field("values", &weapon_pose::values);
    t.field("rotations", &weapon_pose::rotations);
    t.field("offsets", &weapon_pose::offsets);
    t.field("speed", &weapon_pose::speed);
}
