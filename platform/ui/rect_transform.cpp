#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

namespace engine {

vec2 RectTransform::anchored_position() const { return vec2(game_object().local_position()); }

void RectTransform::set_anchored_position(vec2 p) {
    const vec3 l = game_object().local_position();
    game_object().set_local_position(vec3(p, l.z));
}

vec3 RectTransform::screen_position() const { return game_object().position(); }

void RectTransform::set_screen_position(vec3 p) { game_object().set_position(p); }

ScreenRect RectTransform::screen_rect() const {
    const vec3 scale = game_object().lossy_scale();
    const vec2 size(std::abs(width * scale.x), std::abs(height * scale.y));
    const vec2 pivot = vec2(screen_position());
    return {pivot - vec2(pivotX, pivotY) * size, size};
}

ENGINE_COMPONENT(RectTransform, "RectTransform") {
    t.field("width", &RectTransform::width);
    t.field("height", &RectTransform::height);
    t.field("pivotX", &RectTransform::pivotX);
    t.field("pivotY", &RectTransform::pivotY);
}

} // namespace engine
