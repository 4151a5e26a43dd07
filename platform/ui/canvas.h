#pragma once
// Canvas: the root of a screen-space UI layout. Elements under it (by
// hierarchy) are drawn in depth-first order, so later siblings and deeper
// children are on top; canvases stack by sortingOrder (higher on top), ties
// in the order they became active. A canvas nested in another is a layer of
// its own with its own sortingOrder.
#include "platform/core/component.h"

namespace engine {

class Canvas : public Component {
public:
    // Fields, in scene order.
    int sortingOrder = 0;
    // The screen size the layout was made for (pixels; 0 = none). The
    // drawing backend may scale the canvas object to fit the real screen.
    float referenceWidth = 0.f;
    float referenceHeight = 0.f;

    void on_enabled() override;
    void on_disabled() override;
};

} // namespace engine
