// A scenario's "touch_play": the scene is played by touch, as with --touch.
// The scenario runner knows no package; this file tells it.
#include <fmt/format.h>

#include "packages/touch/touch_input.h"
#include "platform/engine/engine.h"
#include "platform/scenario/scenario_runner.h"

namespace engine {
namespace {

std::string set_up_touch_play(Engine& e, const Scenario& sc) {
    if (!sc.touch_play) return {};
    TouchInputSystem* touch = e.system<TouchInputSystem>();
    if (!touch) return fmt::format("{}: /touch_play: this engine has no touch input", sc.file);
    touch->touch_play = true;
    return {};
}
[[maybe_unused]] const bool touch_set_up = register_scenario_set_up(set_up_touch_play);

} // namespace
} // namespace engine
