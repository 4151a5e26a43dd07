#pragma once
// Light: the sun of a scene, a directional light shining along its object's
// forward axis, with the ambient light that fills the shadows. The first
// enabled light is the one used; a scene without one gets a default sun
// from above and behind the viewer.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Light : public Component {
public:
    // Fields, in scene order.
    vec4 color{1.f, 0.96f, 0.88f, 1.f};      // warm white
    float intensity = 1.f;                   // multiplies color
    vec4 ambient{0.38f, 0.42f, 0.5f, 1.f};   // sky fill, added to every face
    bool shadows = true;                     // casts shadows where the quality level has them

    void on_enabled() override;
    void on_disabled() override;
};

} // namespace engine
