#pragma once
// Whole-number arithmetic that stops at the int limits instead of wrapping
// round (undefined behaviour for int). Saved counters, coins, health and
// damage hold whatever an old, edited or damaged save or a scene binding puts
// there, so every add to one of them goes through these; for values inside
// the limits they give exactly what + and - give.
#include <cmath>
#include <limits>
#include <type_traits>

namespace engine {

constexpr int saturating_add(int a, int b) noexcept {
    int r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

constexpr int saturating_sub(int a, int b) noexcept {
    int r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

constexpr int saturating_mul(int a, int b) noexcept {
    int r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return r;
}

// A floating value as an int, as a cast does it (toward zero), except that
// NaN gives `nan_value` and a value beyond the int range gives the nearest
// limit (a plain cast of either is undefined).
template <class F>
    requires std::is_floating_point_v<F>
constexpr int saturating_int(F v, int nan_value = 0) noexcept {
    if (v != v) return nan_value;
    // Both bounds are exact in a double; anything strictly between them
    // truncates into range.
    if (static_cast<double>(v) >= 2147483648.0) return std::numeric_limits<int>::max();
    if (static_cast<double>(v) <= -2147483649.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Rounded to the nearest int, halves away from zero (as std::lround), with
// the same NaN and limit rules as saturating_int.
template <class F>
    requires std::is_floating_point_v<F>
int saturating_round(F v, int nan_value = 0) noexcept {
    return saturating_int(std::round(static_cast<double>(v)), nan_value);
}

} // namespace engine
