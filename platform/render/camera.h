#pragma once
// Camera: a view of the scene from its object's position along its forward
// axis. The main camera is the first enabled camera tagged "MainCamera", or
// else the first enabled camera.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Camera : public Component {
public:
    // Fields, in scene order.
    float fieldOfView = 60.f;    // vertical, degrees
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000.f; // metres; nothing beyond is drawn
    float depth = 0.f;           // higher draws later (on top)
    // Sky colour behind everything, also the fog colour; the first camera
    // drawn clears to it, later ones draw over it.
    vec4 backgroundColor{0.53f, 0.7f, 0.86f, 1.f};

    void on_enabled() override;
    void on_disabled() override;

    static Camera* main(Engine& engine);
};

} // namespace engine
