/*
 * Binds Image's sprite, tint and pointer flag to the field names that scene data uses.
 */
#include "platform/ui/image.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

ENGINE_COMPONENT(Image, "Image") {
    t.field("sprite", &Image::sprite);
    t.field("color", &Image::color);
    t.field("raycastTarget", &Image::raycastTarget);
}

} // namespace engine
