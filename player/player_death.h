#pragma once
// player_death: the low-poly player's hurt and death, on the player's root.
// Every frame it watches the controller's player_health: a drop flashes
// `hurt_flash` (a red veil over the view) for `flash_seconds` of real time,
// and health at 0 or below shows `death_panel` once, stops game time (which
// also frees a locked cursor) and shows the cursor so its buttons can be
// clicked. The panel's buttons leave the arena (Replay loads it afresh, Main
// menu goes back); they set game time going again themselves. With
// `feedback` set, the HUD's red edge follows the health.
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace fps {
class HitFeedback;
}

class polygon_fps_controller;

class player_death : public engine::Component {
public:
    engine::Ref<polygon_fps_controller> player;
    engine::Ref<engine::GameObject> hurt_flash;
    float flash_seconds = 0.25f;
    engine::Ref<engine::GameObject> death_panel;
    // Optional: the HUD's red edge, deeper as health falls from its start.
    engine::Ref<fps::HitFeedback> feedback;
    // Optional: played once at the death, from the player's own audio source.
    engine::AssetRef<engine::AudioClip> death_clip;
    // The panel is up; set once, a death is not undone in place.
    bool died = false;

    void on_start() override;
    void on_frame() override;

private:
    int last_health_ = 0;
    int start_health_ = 0;
    float flash_left_ = 0.f;
};
