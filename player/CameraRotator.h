#pragma once
// CameraRotator: spins its object at constant speeds about its own up and
// forward axes (degrees per second of game time).
#include "platform/core/component.h"

class CameraRotator : public engine::Component {
public:
    float speedRotatorX = 0.f; // degrees per second about the own up axis
    float speedRotatorZ = 0.f; // degrees per second about the own forward axis

    void on_frame() override;
};
