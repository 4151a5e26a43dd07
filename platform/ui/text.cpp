/*
 * Binds each name to a member of Text for the registry, with no logic of its own.
 */
#include "platform/ui/text.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

ENGINE_COMPONENT(Text, "Text") {
    t.field("text", &Text::text);
    t.field("fontSize", &Text::fontSize);
    t.field("color", &Text::color);
    t.field("alignment", &Text::alignment);
}

} // namespace engine
