#pragma once
// KeyPressPaused: developer speed keys. In the frame one of them goes down,
// the game-time scale becomes 0, 0.05, 0.3 or 1; when several go down
// together the first in that order wins. The scale stays until something
// else sets it.
#include "platform/core/component.h"
#include "platform/input/key_code.h"

class KeyPressPaused : public engine::Component {
public:
    // Fields, in scene order (engine key codes; digits are their characters).
    engine::KeyCode motionSlow0 = engine::KeyCode::Alpha7;  // scale 0
    engine::KeyCode motionSlow1 = engine::KeyCode::Alpha8;  // scale 0.05
    engine::KeyCode motionMedium = engine::KeyCode::Alpha9; // scale 0.3
    engine::KeyCode motionFast = engine::KeyCode::Alpha0;   // scale 1

    void on_frame() override;
};
