#pragma once
// RectTransform: the screen rectangle of a UI element. Screen space is pixels
// from the bottom left of the screen. A canvas object sits at the origin, so
// an element's world position is its pivot's screen position, and its scene
// "position" (local position) is the offset in pixels from its parent's
// pivot. Sizes scale with the objects' scales (a canvas scaled by 2 doubles
// its whole layout); rotation is ignored for hit testing.
//
// Scene data: "position": [x, y, 0] on the object, and on the component
// "width", "height" (pixels) and "pivotX", "pivotY" (0 = left / bottom edge,
// 1 = right / top edge; default 0.5, the centre), "keepOnScreen" (false).
//
// "anchorX", "anchorY" (default 0.5, the centre): the point of the screen,
// as a fraction of its width and height (0 = left / bottom edge, 1 = right /
// top edge), that the element keeps its layout distance to when the screen
// has another shape than the layout: the fitted layout is centred and leaves
// a margin on two sides, and an element anchored at (0, 1) moves into the
// top left margin, so a HUD counter stays in the corner of any window. Its
// children move with it. Like keepOnScreen, this moves where the element is
// drawn and hit; its position is left as set.
//
// keepOnScreen: the element is drawn and hit fully inside the screen
// (UiSystem::screen_size()) whatever its position says, and its children
// move with it; the position itself is left as set (an on-screen control's
// saved place stays what the player dropped it at).
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

struct ScreenRect {
    vec2 min{0.f}; // bottom-left corner, pixels
    vec2 size{0.f};
    vec2 max() const { return min + size; }
    vec2 center() const { return min + size * 0.5f; }
    // Edges included.
    bool contains(vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class RectTransform : public Component {
public:
    // Fields, in scene order.
    float width = 100.f;  // pixels, before scaling
    float height = 100.f; // pixels, before scaling
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    bool keepOnScreen = false;
    float anchorX = 0.5f;
    float anchorY = 0.5f;

    // Offset from the parent's pivot, pixels (the object's local position).
    vec2 anchored_position() const;
    void set_anchored_position(vec2 p);

    // The pivot's screen position (x, y pixels; z kept as set).
    vec3 screen_position() const;
    void set_screen_position(vec3 p);

    // The rectangle on screen, scales applied, where it is drawn and hit:
    // moved onto the screen when it or its nearest ancestor element keeps
    // on screen.
    ScreenRect screen_rect() const;
    // The same before that move: where its position and the nearest
    // anchored element (itself or an ancestor) put it.
    ScreenRect placed_rect() const;
    // How far the nearest anchored element moves this one on the current
    // screen, pixels: (anchor - 0.5) times the margin the root canvas's
    // fitted layout leaves; zero when nothing is anchored or the screen has
    // the layout's shape.
    vec2 anchor_shift() const;
    bool contains_screen_point(vec2 p) const { return screen_rect().contains(p); }
};

} // namespace engine
