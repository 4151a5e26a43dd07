/*
 * Computes where an element lies on the screen from its object's transform, size, pivot and
 * anchor. placed_rect combines the transform with anchor_shift; screen_rect then adds the shift
 * that brings a keepOnScreen element, and whatever hangs below it, onto the screen. No result is
 * stored, so each call walks the parents again.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/screen_clamp.h"
#include "platform/ui/ui_system.h"

namespace engine {

vec2 RectTransform::anchored_position() const { return vec2(game_object().local_position()); }

void RectTransform::set_anchored_position(vec2 p) {
    const vec3 l = game_object().local_position();
    game_object().set_local_position(vec3(p, l.z));
}

vec3 RectTransform::screen_position() const { return game_object().position(); }

void RectTransform::set_screen_position(vec3 p) { game_object().set_position(p); }

vec2 RectTransform::anchor_shift() const {
    vec2 anchor(0.5f);
    const Canvas* root = nullptr;
    const GameObject* root_object = nullptr;
    bool anchored = false;
    // Walks up to the top: the first element with an anchor off 0.5 gives the anchor, starting
    // with this one, while the canvas is overwritten on the way, which leaves the outermost.
    for (const GameObject* o = &game_object(); o; o = o->parent()) {
        if (!anchored) {
            const auto* rt = o == &game_object() ? this : o->get_component<RectTransform>();
            if (rt && (rt->anchorX != 0.5f || rt->anchorY != 0.5f)) {
                anchor = {rt->anchorX, rt->anchorY};
                anchored = true;
            }
        }
        if (const Canvas* c = o->get_component<Canvas>()) {
            root = c;
            root_object = o;
        }
    }
    if (!anchored || !root) return vec2(0.f);
    const UiSystem* ui = game_object().engine().system<UiSystem>();
    const vec2 screen = ui ? ui->screen_size() : vec2(reference_screen_width, reference_screen_height);
    const vec2 reference(root->referenceWidth > 0.f ? root->referenceWidth : reference_screen_width,
                         root->referenceHeight > 0.f ? root->referenceHeight : reference_screen_height);
    const vec3 scale = root_object->lossy_scale();
    const vec2 margin = screen - reference * vec2(std::abs(scale.x), std::abs(scale.y));
    // Screen 1600 x 720, reference 1280 x 720, scale 1: the margin is (320, 0), so anchorX 1
    // shifts by 160 pixels right, 0 by 160 left and 0.5 not at all.
    return (anchor - vec2(0.5f)) * margin;
}

ScreenRect RectTransform::placed_rect() const {
    const vec3 scale = game_object().lossy_scale();
    const vec2 size(std::abs(width * scale.x), std::abs(height * scale.y));
    const vec2 pivot = vec2(screen_position()) + anchor_shift();
    // Size 100 x 40 with the pivot point at (200, 100) and both pivots 0.5 gives a lower corner of
    // (150, 80).
    return {pivot - vec2(pivotX, pivotY) * size, size};
}

ScreenRect RectTransform::screen_rect() const {
    ScreenRect r = placed_rect();
    // The nearest element that keeps on screen carries this one with it.
    const RectTransform* keeper = nullptr;
    for (const GameObject* o = &game_object(); o && !keeper; o = o->parent()) {
        const auto* rt = o == &game_object() ? this : o->get_component<RectTransform>();
        if (rt && rt->keepOnScreen) keeper = rt;
    }
    if (!keeper) return r;
    const UiSystem* ui = game_object().engine().system<UiSystem>();
    const vec2 screen = ui ? ui->screen_size() : vec2(reference_screen_width, reference_screen_height);
    // A child takes its keeper's shift, not one of its own, so it stays in place relative to the
    // keeper even if it sticks out of it.
    r.min += shift_onto_screen(keeper == this ? r : keeper->placed_rect(), screen);
    return r;
}

ENGINE_COMPONENT(RectTransform, "RectTransform") {
    t.field("width", &RectTransform::width);
    t.field("height", &RectTransform::height);
    t.field("pivotX", &RectTransform::pivotX);
    t.field("pivotY", &RectTransform::pivotY);
    t.field("keepOnScreen", &RectTransform::keepOnScreen);
    t.field("anchorX", &RectTransform::anchorX);
    t.field("anchorY", &RectTransform::anchorY);
}

} // namespace engine
