#pragma once
// Keeping a rectangle on screen: the shift that brings a screen rectangle
// fully inside a screen of `screen` pixels (origin bottom left). Used for the
// elements marked keepOnScreen (see RectTransform): their saved position
// stays as it is, only where they are drawn and hit moves.
#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"

namespace engine {

// Zero when `r` is inside already. On an axis where `r` is larger than the
// screen it is centred instead (its middle, where a thumb lands, stays
// reachable). A screen side of 0 or less (a minimised window) or a
// non-finite rectangle leaves that axis alone.
vec2 shift_onto_screen(const ScreenRect& r, vec2 screen);

} // namespace engine
