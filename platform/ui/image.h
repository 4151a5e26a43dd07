#pragma once
// Image: a sprite tinted by a colour, filling its object's RectTransform.
// With raycastTarget on, it catches the pointer: a press on it goes to the
// nearest button or drag handler on it or above it, and it hides whatever
// lies under it.
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/sprite.h"

namespace engine {

class Image : public Component {
public:
    // Fields, in scene order.
    AssetRef<Sprite> sprite; // none: a plain rectangle of `color`
    vec4 color{1.f};         // default opaque white
    bool raycastTarget = true;

    void set_sprite(AssetRef<Sprite> s) { sprite = std::move(s); }
};

} // namespace engine
