/*
 * Looks up the animator once at start, then on each IK pass sets the left hand's weights and
 * target.
 */
#include "player/IK.h"

#include "platform/engine/engine.h"

using engine::AvatarIKGoal;

// Replaces any animator set in the scene; a null result makes on_ik_pass return early.
void IK::on_start() { animator = game_object().get_component<engine::Animator>(); }

void IK::on_ik_pass(int) {
    engine::Animator* a = animator.get();
    if (!a) return;
    if (!ikActive) {
        // Zeroed explicitly, since weights set by an earlier active pass would otherwise persist.
        a->set_ik_position_weight(AvatarIKGoal::LeftHand, 0.f);
        a->set_ik_rotation_weight(AvatarIKGoal::LeftHand, 0.f);
        a->set_look_at_weight(0.f);
        return;
    }
    // Without a grip the weights stay as they were.
    if (engine::GameObject* grip = leftHandObj.get()) {
        a->set_ik_position_weight(AvatarIKGoal::LeftHand, 1.f);
        a->set_ik_rotation_weight(AvatarIKGoal::LeftHand, 1.f);
        a->set_ik_position(AvatarIKGoal::LeftHand, grip->position());
        a->set_ik_rotation(AvatarIKGoal::LeftHand, grip->rotation());
    }
}

ENGINE_COMPONENT(IK, "IK") {
    t.field("animator", &IK::animator);
    t.field("ikActive", &IK::ikActive);
    t.field("leftHandObj", &IK::leftHandObj);
}
