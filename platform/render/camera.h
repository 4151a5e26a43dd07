#pragma once
// Camera: a view of the scene from its object's position along its forward
// axis. The main camera is the first enabled camera tagged "MainCamera", or
// else the first enabled camera.
#include "platform/core/component.h"

namespace engine {

class Camera : public Component {
public:
    // Fields, in scene order.
    float fieldOfView = 60.f;    // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000.f; // metres; nothing beyond is drawn
    float depth = 0.f;           // higher draws later (on top)

    void on_enabled() override;
    void on_disabled() override;

    static Camera* main(Engine& engine);
};

} // namespace engine
