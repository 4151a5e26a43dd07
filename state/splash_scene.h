#pragma once
// SplashScene: the scene the application opens with; loads "MainMenu" after
// 2 seconds of game time.
#include "platform/core/component.h"

class SplashScene : public engine::Component {
public:
    void on_start() override;
    // Starts the device's busy indicator; for scene events.
    void startDialog();

private:
    engine::Sequence lateStart();
};
