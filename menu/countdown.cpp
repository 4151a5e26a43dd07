/*
 * Turns two tick counts into the seconds left, and those seconds into display text.
 */
#include "menu/countdown.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/device/device.h"

namespace menu {

std::uint64_t saved_press_time(std::string_view stored) { return engine::parse_time_stamp(stored).value_or(0); }

float remaining_seconds(std::uint64_t now, std::uint64_t saved, float ms_to_wait) {
    // There are 10000 ticks in a millisecond. A press 36,000,000,000 ticks ago gives 3,600,000 ms,
    // so a four-hour wait has 10,800 s left.
    const std::uint64_t elapsed_ms = (now - saved) / 10000;
    const float elapsed = static_cast<float>(static_cast<double>(elapsed_ms));
    return (ms_to_wait - elapsed) / 1000.f;
}

std::string countdown_text(float remaining, std::string_view after_hours, std::string_view after_minutes) {
    // A wait set in a scene can be absurdly long; keep the arithmetic in range.
    constexpr double longest = 1e15;
    // A value that is not finite becomes 0, and negative values are raised to 0 below.
    double r = std::isfinite(remaining) ? static_cast<double>(remaining) : 0.0;
    r = r < 0.0 ? 0.0 : (r > longest ? longest : r);
    const auto total = static_cast<std::int64_t>(std::round(r));
    // With ":" separators, 3725 s splits into 1, 2 and 5 and reads 1:02:05s.
    const std::int64_t h = total / 3600;
    const std::int64_t m = total % 3600 / 60;
    const std::int64_t s = total % 60;
    return fmt::format("{}{}{:02}{}{:02}s", h, after_hours, m, after_minutes, s);
}

} // namespace menu
