#pragma once
// weapon_pose: shows a weapon's state value on its model. The weapons pick a
// pose by an integer animator parameter ("assault57", "old_pistol", "axe");
// this turns that value into a local rotation and offset of the model
// object, eased every frame, so a swing chops, a reload tips the gun and a
// run lowers it. Values without an entry ease back to the rest pose.
#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

class weapon_pose : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::Animator> animator;
    std::string parameter;              // the weapon's integer state parameter
    engine::Ref<engine::GameObject> model; // moved in its parent's space
    std::vector<int> values;            // state values that have a pose...
    std::vector<engine::vec3> rotations; // ...their Euler degrees, same order
    std::vector<engine::vec3> offsets;   // ...and local offsets from the rest position
    float speed = 12.f;                  // ease rate, 1/s

    void on_start() override;
    void on_frame() override;

private:
    engine::vec3 rest_position_{0.f};
    engine::quat rest_rotation_ = engine::quat_identity;
    const engine::Animator* ids_for_ = nullptr;
    int id_ = -1;
};
