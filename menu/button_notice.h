#pragma once
// ButtonNotice: a sign a button shows when what it does cannot be seen at
// once (the deathmatch button waits 2 s before the arena loads). Bound on the
// button beside its own operation; `Show` puts the sign up, and it comes down
// after `seconds` of real time (0 keeps it up until the scene is left).
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
}

class ButtonNotice : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> notice;
    float seconds = 0.f; // real seconds on screen; 0 = until the scene is left

    void Show();
    void on_frame() override;

private:
    float shown_left_ = 0.f;
};
