#pragma once
// Device services: local clock, internet reachability, opening an address,
// quitting and the busy indicator. Tests and scenarios inject the clock and
// the reachability; headless runs record addresses instead of opening them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;
class StopRequest;

// 100 ns ticks in one second / day.
inline constexpr std::int64_t ticks_per_second = 10'000'000;
inline constexpr std::int64_t ticks_per_day = 86'400 * ticks_per_second;

// Ticks since 0001-01-01 00:00 (proleptic Gregorian) of a civil date and time.
std::int64_t ticks_from_civil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// A saved time stamp: decimal digits of an unsigned 64-bit tick count. Absent
// (empty), non-decimal or out-of-range text reads as nullopt: never set.
std::optional<std::uint64_t> parse_time_stamp(std::string_view text);

class Device {
public:
    // `stop`, when given, is set on quit() so that a long load ends early.
    explicit Device(Log& log, StopRequest* stop = nullptr) : log_(log), stop_(stop) {}
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- local clock ------------------------------------------------------------
    // Local date and time as ticks since 0001-01-01 00:00.
    std::int64_t local_ticks() const;
    void set_clock(std::int64_t ticks) { fixed_clock_ = ticks; }
    void advance_clock(std::int64_t ticks);
    void use_system_clock() { fixed_clock_.reset(); }
    bool clock_injected() const { return fixed_clock_.has_value(); }

    // ---- reachability -----------------------------------------------------------
    bool internet_reachable() const { return internet_reachable_; }
    void set_internet_reachable(bool on) { internet_reachable_ = on; }

    // ---- addresses ----------------------------------------------------------------
    // Opens http(s) and store addresses with the desktop's opener, started
    // with an argument vector (never a shell). Returns false, and logs, for an
    // address it will not open. With opening switched off, only records it.
    bool open_url(const std::string& url);
    void set_open_urls(bool on) { open_urls_ = on; }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    // Collects openers that have finished (never blocks).
    void reap_openers();

    // ---- app --------------------------------------------------------------------------
    void quit();
    bool quit_requested() const { return quit_requested_; }
    void start_activity_indicator() {
        activity_indicator_ = true;
        ++activity_indicator_starts_;
    }
    bool activity_indicator_running() const { return activity_indicator_; }
    int activity_indicator_starts() const { return activity_indicator_starts_; }

private:
    Log& log_;
    StopRequest* stop_ = nullptr;
    std::optional<std::int64_t> fixed_clock_;
    bool internet_reachable_ = true;
    bool open_urls_ = true;
    std::vector<std::string> opened_urls_;
    std::vector<int> openers_; // process ids of openers not yet reaped
    bool quit_requested_ = false;
    bool activity_indicator_ = false;
    int activity_indicator_starts_ = 0;
};

} // namespace engine
