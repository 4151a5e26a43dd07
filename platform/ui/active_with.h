#pragma once
// ActiveWith: keeps `target` active exactly while `panel` is active in the
// hierarchy. 3D figures shown on a menu panel (a soldier on a stage) live
// outside the canvas, where the canvas scaler does not move or scale them
// with the layout, and still come and go with their panel. Sits on an object
// that stays active (the target's own object would stop its hooks).
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace engine {

class ActiveWith : public Component {
public:
    // Fields, in scene order.
    Ref<GameObject> target; // shown and hidden
    Ref<GameObject> panel;  // the panel it follows

    void on_start() override { follow(); }
    // After the frame's hooks and timed sequences, so a panel opened or
    // closed this frame takes its figures with it before the frame is drawn.
    void on_after_frame() override { follow(); }

private:
    void follow();
};

} // namespace engine
