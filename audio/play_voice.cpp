/*
 * Runs a chain of timed coroutines, where a link waits, activates its object and then starts its
 * successor. The VoiceN methods only bind a delay, an object and a successor to line(), so the
 * playing order lives in those pointers.
 */
#include "audio/play_voice.h"

#include "platform/core/registry.h"

void PlayVoice::on_start() { start_sequence(Voice1()); }

// sound is a reference held across the wait, so it must name a member of this component, as it
// does below; a local would dangle. With waits of 2 and 3, the second object is activated about 5
// seconds after start-up.
engine::Sequence PlayVoice::line(float wait, engine::Ref<engine::GameObject>& sound,
                                 engine::Sequence (PlayVoice::*next)()) {
    co_await engine::wait_seconds(wait);
    sound->set_active(true);
    // The next delay is read only here, so changes made to it earlier still count.
    if (next) start_sequence((this->*next)());
}

engine::Sequence PlayVoice::Voice1() { return line(waitForSound1, Sound1, &PlayVoice::Voice2); }
engine::Sequence PlayVoice::Voice2() { return line(waitForSound2, Sound2, &PlayVoice::Voice3); }
engine::Sequence PlayVoice::Voice3() { return line(waitForSound3, Sound3, &PlayVoice::Voice4); }
engine::Sequence PlayVoice::Voice4() { return line(waitForSound4, Sound4, &PlayVoice::Voice5); }
engine::Sequence PlayVoice::Voice5() { return line(waitForSound5, Sound5, &PlayVoice::Voice6); }
engine::Sequence PlayVoice::Voice6() { return line(waitForSound6, Sound6, &PlayVoice::Voice7); }
engine::Sequence PlayVoice::Voice7() { return line(waitForSound7, Sound7, nullptr); }

ENGINE_COMPONENT(PlayVoice, "PlayVoice") {
    t.field("Sound1", &PlayVoice::Sound1);
    t.field("waitForSound1", &PlayVoice::waitForSound1);
    t.field("Sound2", &PlayVoice::Sound2);
    t.field("waitForSound2", &PlayVoice::waitForSound2);
    t.field("Sound3", &PlayVoice::Sound3);
    t.field("waitForSound3", &PlayVoice::waitForSound3);
    t.field("Sound4", &PlayVoice::Sound4);
    t.field("waitForSound4", &PlayVoice::waitForSound4);
    t.field("Sound5", &PlayVoice::Sound5);
    t.field("waitForSound5", &PlayVoice::waitForSound5);
    t.field("Sound6", &PlayVoice::Sound6);
    t.field("waitForSound6", &PlayVoice::waitForSound6);
    t.field("Sound7", &PlayVoice::Sound7);
    t.field("waitForSound7", &PlayVoice::waitForSound7);
}
