#pragma once
// LookAtCamera: keeps a flat sign or label turned to the main camera. The
// object is mirrored on x at start-up so that text facing away from its own
// forward axis reads the right way round.
#include "platform/core/component.h"

class LookAtCamera : public engine::Component {
public:
    void on_start() override;
    void on_frame() override;

private:
    void face_camera();
};
