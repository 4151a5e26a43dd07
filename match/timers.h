#pragma once
// Timers: the objective of a survival level. `timess` counts down one second
// of game time at a time; below 0 (at -1) the level is complete, and the
// completion is reported again every frame after.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class Timers : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::Text> Timess;
    int timess = 120;
    engine::Ref<engine::GameObject> timerPanel; // not used by the logic

    void on_start() override;
    void on_frame() override;

private:
    engine::Sequence LooseTime();
    engine::SequenceHandle loose_;
};
