#pragma once
// textscript: hides a popup `timew8` seconds after it is shown. Every frame
// while active it starts a fresh `Textw8` wait; deactivation stops them all.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
}

class textscript : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> txtimage;
    float timew8 = 1.f; // seconds
    engine::Ref<engine::GameObject> parent;

    void on_frame() override;

private:
    engine::Sequence Textw8();
};
