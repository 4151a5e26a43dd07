#pragma once
// arena_pause: Escape (Start on a pad) pauses the low-poly arena and shows
// `pause_panel`: game time stops, which also frees the held cursor, and the
// cursor shows so the panel's buttons can be clicked. Resume (the panel's
// button, or Escape again through the panel's way back) hides it and sets
// game time going. Nothing happens once `death` has shown its panel, nor
// while an advert covers the game.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class player_death;

class arena_pause : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> pause_panel;
    engine::Ref<player_death> death; // optional

    void on_start() override;
    void on_frame() override;

    void Pause();
    void Resume();
};
