#pragma once
// textoffscript: hides `txt` 0.8 seconds after its object first becomes active.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
}

class textoffscript : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> txt;
    static engine::Ref<textoffscript> instance;

    void on_created() override;
    void on_start() override;

private:
    engine::Sequence txtoff();
};
