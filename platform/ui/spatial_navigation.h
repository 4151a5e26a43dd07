#pragma once
// Which button an arrow key (or the D-pad, or the left stick) moves the
// focus to: the nearest one that lies in that direction on the screen.
//
// A candidate is in the direction when its centre is past the focused
// rectangle's centre along that axis. Among those, the one with the least
// score wins: the gap from the focused rectangle's edge to the candidate's
// near edge along the axis, plus twice the gap across it (0 when the two
// overlap across the axis, so buttons in the same row or column come first).
// Ties go to the smaller offset between centres across the axis, then to
// the earlier candidate.
#include <optional>
#include <span>

#include "platform/ui/rect_transform.h"

namespace engine {

enum class NavDirection { up, down, left, right };

// The index in `candidates` of the rectangle to move to from `from`, or none
// when nothing lies in that direction. A candidate equal to `from` never wins.
std::optional<std::size_t> nearest_in_direction(const ScreenRect& from, std::span<const ScreenRect> candidates,
                                                NavDirection direction);

} // namespace engine
