#pragma once
// Time arithmetic shared by the countdown reward buttons and the daily
// chests: how long a wait still has to run from a saved press time, and the
// text a button shows meanwhile. Pure functions, so they are tested without
// a scene. Times are ticks of the device's local clock (100 ns since
// 0001-01-01 00:00).
#include <cstdint>
#include <string>
#include <string_view>

namespace menu {

// Saved press time as stored under a time-stamp key; absent, empty or
// damaged text counts as never pressed (0), so the wait is over at once.
std::uint64_t saved_press_time(std::string_view stored);

// Seconds left of a wait of `ms_to_wait` milliseconds that began at `saved`.
// Elapsed time is unsigned: a clock set back before the press wraps to a huge
// elapsed time, so the wait is over (a future stamp never blocks a reward).
float remaining_seconds(std::uint64_t now, std::uint64_t saved, float ms_to_wait);

// Over exactly when the remaining time is below 0 (exactly 0 still waits).
inline bool wait_over(float remaining) { return remaining < 0.f; }

// Remaining time as hours, minutes and seconds with the given separators:
// "4:00:00s" (buttons) or "4h 00m 00s" (chests). The whole remaining time is
// rounded to the nearest second first (halves away from zero), so the
// seconds never show 60: 59.6 s left reads 0:01:00s.
std::string countdown_text(float remaining, std::string_view after_hours, std::string_view after_minutes);

inline std::string button_countdown_text(float remaining) { return countdown_text(remaining, ":", ":"); }
inline std::string chest_countdown_text(float remaining) { return countdown_text(remaining, "h ", "m "); }

} // namespace menu
