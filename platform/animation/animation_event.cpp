/*
 * Invokes the onEnter bindings when an animator reports a state entry, after an optional filter on
 * the state's name.
 */
#include "platform/animation/animation_event.h"

#include "platform/animation/animator.h"
#include "platform/core/registry.h"

namespace engine {

void AnimationEvent::on_state_entered(Animator&, const AnimatorStateInfo& info, int) {
    if (!state.empty() && !info.is_name(state)) return;
    onEnter.invoke(this);
}

} // namespace engine

ENGINE_COMPONENT(engine::AnimationEvent, "AnimationEvent") {
    t.field("state", &engine::AnimationEvent::state);
    t.field("onEnter", &engine::AnimationEvent::onEnter);
}
