#include "audio/play_sound_script.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/registry.h"

void PlaySoundScript::on_state_entered(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
    // Through a handle, so a missing source is the engine's one-line report.
    engine::Ref<engine::AudioSource> source(animator.game_object().get_component<engine::AudioSource>());
    source->clip = soundClip;
    source->play();
}

ENGINE_COMPONENT(PlaySoundScript, "PlaySoundScript") { t.field("soundClip", &PlaySoundScript::soundClip); }
