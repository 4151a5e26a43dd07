/*
 * Switches the controls' root on or off once, at creation, by the engine's touch_play flag.
 */
#include "packages/touch/touch_play_only.h"

#include "platform/core/registry.h"
#include "packages/touch/touch_input.h"

namespace engine {

void TouchPlayOnly::on_created() { controls->set_active(touch_play_forced(engine())); }

ENGINE_COMPONENT(TouchPlayOnly, "TouchPlayOnly") { t.field("controls", &TouchPlayOnly::controls); }

} // namespace engine
