#pragma once
// AnimationEvent: scene calls made when an animation state is entered. Put it
// on one of a state's behaviour objects to hear that state only, or on the
// animated object itself to hear every state; `state`, when set, keeps only
// entries of the state with that name. The calls are ordinary bindings (see
// docs/scene-format.md): a gone target is skipped with a log line.
//
// An object that becomes active restarts its animator, so an animator on an
// object that is switched on by play (pieces shown when something breaks)
// enters its first state then: a way to run calls at that moment.
#include <string>

#include "platform/core/bindings.h"
#include "platform/core/component.h"

namespace engine {

class AnimationEvent : public Component {
public:
    // Fields, in scene order.
    std::string state; // empty: every state this component hears
    Bindings onEnter;

    void on_state_entered(Animator& animator, const AnimatorStateInfo& info, int layer) override;
};

} // namespace engine
