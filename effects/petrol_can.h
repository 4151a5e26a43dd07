#pragma once
// petrol_can: explodes into a spray of fireballs (flame_script) with a bang.
// Every explosion pushes all the fireballs this can has made so far that
// still exist; a can hit twice before it is gone explodes twice. With
// Straight_start it goes off by itself 0.05 s after start-up and stays.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/core/template_ref.h"

class petrol_can : public engine::Component {
public:
    // Root with a timer_destroy and a child "Sphere" with a rigid body.
    engine::TemplateRef fire_ball;
    // Upper bound of each fireball's random push.
    float force = 0.f;
    int fireball_count = 0;
    engine::AssetRef<engine::AudioClip> explosion;
    // Sound carrier (an audio source and a timer_destroy).
    engine::TemplateRef Audio_on;
    std::vector<engine::Ref<engine::GameObject>> f_balls;
    bool Straight_start = false;

    void on_start() override;
    void explosion_on();

private:
    engine::Sequence delayed_start();
};
