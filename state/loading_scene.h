#pragma once
// LoadingScene: loads "GamePlay 1" at once; the chosen level travels in the
// "level" key.
#include "platform/core/component.h"

class LoadingScene : public engine::Component {
public:
    void on_start() override;
    // Starts the device's busy indicator; for scene events.
    void startDialog();
};
