#pragma once
// Sky: what a scene shows behind its meshes and how far one sees. With one
// enabled, the first camera's view gets a sky drawn where no mesh is: a
// gradient from the horizon up to the zenith (and down to a ground colour
// below the horizon), with the sun as a disc and a glow where the main
// light comes from. Its fog fades meshes into the fog colour between two
// distances; the sky's horizon band is the fog colour too, so far walls
// melt into the sky. Without one, a camera clears to its background colour
// and fog closes in over the far half of its view, as before.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class Sky : public Component {
public:
    // Fields, in scene order.
    vec4 zenithColor{0.25f, 0.45f, 0.78f, 1.f};  // straight up
    vec4 horizonColor{0.62f, 0.75f, 0.88f, 1.f}; // just above the fog band
    vec4 groundColor{0.4f, 0.38f, 0.35f, 1.f};   // below the horizon, where no ground is drawn
    vec4 sunColor{1.f, 0.95f, 0.8f, 1.f};
    float sunSize = 2.5f;                        // the disc's angular radius, degrees; 0: no disc
    vec4 fogColor{0.7f, 0.78f, 0.86f, 1.f};
    float fogStart = 30.f; // metres from the eye where fog begins
    float fogEnd = 150.f;  // metres where it hides everything; at most the camera's far plane

    void on_enabled() override;
    void on_disabled() override;
};

// Start and end of the fog, metres from the eye, for a camera whose far plane
// is `far`: the sky's own (end clamped to the far plane, start kept below the
// end), or the far half of the view without a sky.
struct FogRange {
    float start = 0.f, end = 1.f;
};
FogRange fog_range(const Sky* sky, float far);

} // namespace engine
