#pragma once
// TouchPlayOnly: shows a scene's on-screen controls in touch play only (the
// --touch option, a scenario's "touch_play"), so a scene made for keyboard
// and mouse keeps its screen clear and no finger lands on a hidden control.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace engine {

class TouchPlayOnly : public Component {
public:
    // Fields, in scene order.
    Ref<GameObject> controls; // the controls' root; active in touch play, inactive otherwise

    // When this object first becomes active, before any start-up of the scene.
    void on_created() override;
};

} // namespace engine
