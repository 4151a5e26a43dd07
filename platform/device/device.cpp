#include "platform/device/device.h"

#include <spawn.h>
#include <sys/wait.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/core/log.h"
#include "platform/core/stop_request.h"
#include "platform/core/text_controls.h"

extern char** environ;

namespace engine {

namespace {
// Days from 0001-01-01 to y-m-d, proleptic Gregorian.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Shift to a March-based year so the leap day is last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days_from_0000_03_01 = era * 146097 + static_cast<std::int64_t>(doe);
    // 0001-01-01 is 306 days after 0000-03-01.
    return days_from_0000_03_01 - 306;
}

bool allowed_scheme(const std::string& url) {
    for (const char* scheme : {"https://", "http://", "market://", "itms-apps://"})
        if (url.rfind(scheme, 0) == 0) return true;
    return false;
}
} // namespace

std::int64_t ticks_from_civil(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * ticks_per_day + (std::int64_t{hour} * 3600 + minute * 60 + second) * ticks_per_second;
}

std::optional<std::uint64_t> parse_time_stamp(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

std::int64_t Device::local_ticks() const {
    if (fixed_clock_) return *fixed_clock_;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto sub = duration_cast<nanoseconds>(now - system_clock::from_time_t(t)).count() / 100;
    return ticks_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec) +
           sub;
}

void Device::advance_clock(std::int64_t ticks) {
    if (!fixed_clock_) fixed_clock_ = local_ticks();
    *fixed_clock_ += ticks;
}

bool Device::open_url(const std::string& url) {
    // No blanks and no control characters of any kind (C0 and C1 controls,
    // line separators, bidi overrides and isolates, invalid UTF-8): an
    // address never needs them, an opener may act on them, and a person
    // shown the address may be shown another one.
    const bool has_control = find_hidden_control(url) != std::string::npos;
    if (!allowed_scheme(url) || has_control || url.find(' ') != std::string::npos) {
        log_.error("open address refused (not a web or store address): " + url);
        return false;
    }
    opened_urls_.push_back(url);
    if (!open_urls_) return true;
#ifdef __EMSCRIPTEN__
    // In the browser: a new tab, which cannot reach back into the game's page.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
    return true;
#endif
    // An argument vector, not a command line: the address cannot become a command.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        log_.error("could not start xdg-open for " + url);
        return false;
    }
    // Never wait for it here: without a desktop the opener may run a browser
    // in the foreground. Finished openers are reaped later, without blocking.
    openers_.push_back(pid);
    reap_openers();
    return true;
}

void Device::reap_openers() {
    std::erase_if(openers_, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

Device::~Device() { reap_openers(); }

void Device::quit() {
    quit_requested_ = true;
    if (stop_) stop_->request();
}

} // namespace engine
