#include "platform/ui/canvas_scaler.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace engine {

CanvasFit fit_canvas(vec2 screen, vec2 reference) {
    const float rw = reference.x > 0.f ? reference.x : reference_screen_width;
    const float rh = reference.y > 0.f ? reference.y : reference_screen_height;
    CanvasFit f;
    if (!(screen.x > 0.f) || !(screen.y > 0.f)) return f;
    // By height; a screen narrower than the layout (a phone held upright)
    // is fitted by width instead, so nothing is cut off.
    f.scale = std::min(screen.y / rh, screen.x / rw);
    f.offset = {(screen.x - rw * f.scale) * 0.5f, (screen.y - rh * f.scale) * 0.5f};
    return f;
}

void apply_canvas_scaler(UiSystem& ui, vec2 screen) {
    ui.set_screen_size(screen);
    for (Canvas* c : ui.canvases()) {
        GameObject& o = c->game_object();
        // A nested canvas is a layer of its parent's layout and scales with it.
        bool nested = false;
        for (GameObject* p = o.parent(); p && !nested; p = p->parent()) nested = p->get_component<Canvas>() != nullptr;
        if (nested) continue;
        const CanvasFit f = fit_canvas(screen, {c->referenceWidth, c->referenceHeight});
        o.set_position({f.offset.x, f.offset.y, o.position().z});
        o.set_local_scale({f.scale, f.scale, 1.f});
    }
}

} // namespace engine
