#pragma once
// PlayVoice: plays up to seven voice lines one after another by activating the
// (inactive) objects that carry them; line N starts waitForSoundN game seconds
// after line N-1 (after start-up for the first). The chain runs once per
// start-up and stops where it is when this object is deactivated.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/sequence.h"

class PlayVoice : public engine::Component {
public:
    engine::Ref<engine::GameObject> Sound1;
    float waitForSound1 = 0.f;
    engine::Ref<engine::GameObject> Sound2;
    float waitForSound2 = 0.f;
    engine::Ref<engine::GameObject> Sound3;
    float waitForSound3 = 0.f;
    engine::Ref<engine::GameObject> Sound4;
    float waitForSound4 = 0.f;
    engine::Ref<engine::GameObject> Sound5;
    float waitForSound5 = 0.f;
    engine::Ref<engine::GameObject> Sound6;
    float waitForSound6 = 0.f;
    engine::Ref<engine::GameObject> Sound7;
    float waitForSound7 = 0.f;

    void on_start() override;

    engine::Sequence Voice1();
    engine::Sequence Voice2();
    engine::Sequence Voice3();
    engine::Sequence Voice4();
    engine::Sequence Voice5();
    engine::Sequence Voice6();
    engine::Sequence Voice7();

private:
    // One link of the chain: wait, activate the line, start the next link.
    engine::Sequence line(float wait, engine::Ref<engine::GameObject>& sound, engine::Sequence (PlayVoice::*next)());
};
