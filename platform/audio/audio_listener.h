#pragma once
// AudioListener: the ears, usually on the camera. Distances for 3D falloff
// and panning are measured from the enabled listener enabled most recently;
// with none, 3D sound is silent (2D sound is still heard).
#include "platform/core/component.h"

namespace engine {

class AudioListener : public Component {
public:
    void on_enabled() override;
    void on_disabled() override;
};

} // namespace engine
