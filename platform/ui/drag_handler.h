#pragma once
// Drag events for UI elements. A component that wants them also derives from
// DragHandler; the UI system finds it on the element the pointer went down on
// (or the nearest element above it that has one).
#include "platform/core/math.h"

namespace engine {

class GameObject;

struct PointerEvent {
    vec2 position{0.f}; // pointer, screen pixels from the bottom left
    vec2 delta{0.f};    // motion since the previous event of this press
    GameObject* pressed = nullptr; // the element receiving the drag
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    // Once, at the first motion of a press, before its first on_drag.
    virtual void on_begin_drag(const PointerEvent&) {}
    // At every frame the held pointer has moved.
    virtual void on_drag(const PointerEvent&) = 0;
    // When the pointer is released after a drag.
    virtual void on_end_drag(const PointerEvent&) {}
};

} // namespace engine
