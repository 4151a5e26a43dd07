#pragma once
// changecamerafar: sets a camera's far clipping distance at start-up.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/render/camera.h"

class changecamerafar : public engine::Component {
public:
    engine::Ref<engine::Camera> playercamera;
    float far = 1000.f; // metres

    void on_start() override;
};
