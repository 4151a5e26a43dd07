#pragma once
// laser_script: puts the laser dot (and a second laser object) where the
// emitter's forward ray meets the level, facing out of the surface. With
// nothing in the way (the sky) both stay where they were.
#include "platform/core/component.h"
#include "platform/core/handle.h"

class laser_script : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> point;          // the dot
    engine::Ref<engine::GameObject> originShooting; // the emitter
    engine::Ref<engine::GameObject> start_laser;    // placed like the dot

    void on_frame() override;
};
