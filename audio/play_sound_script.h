#pragma once
// PlaySoundScript: a behaviour of an animation state. Placed on one of the
// state's behaviour objects (see docs/animation.md); whenever that state is
// entered, the animated object's audio source plays `soundClip` from the
// start, cutting off what it was playing.
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"

class PlaySoundScript : public engine::Component {
public:
    engine::AssetRef<engine::AudioClip> soundClip;

    void on_state_entered(engine::Animator& animator, const engine::AnimatorStateInfo& state, int layer) override;
};
