#pragma once
// Where text sits against its anchor point or box. Scene files give the
// number: 0 upper left, 1 upper centre, 2 upper right, 3 middle left,
// 4 middle centre, 5 middle right, 6 lower left, 7 lower centre, 8 lower right.
namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

} // namespace engine
