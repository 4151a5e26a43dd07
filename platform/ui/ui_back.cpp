/*
 * Registers UiBack as a component with "button" as its field.
 */
#include "platform/ui/ui_back.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

ENGINE_COMPONENT(UiBack, "UiBack") { t.field("button", &UiBack::button); }

} // namespace engine
