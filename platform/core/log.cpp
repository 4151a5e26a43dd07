#include "platform/core/log.h"

#include <cstdio>
#include <string>

#include "platform/core/text_controls.h"

namespace engine {

namespace {

// Control characters from data (a scene's text, an address) would reach the
// terminal as escapes, forge extra lines or show text reversed: they are
// shown as \xHH or \u{HHHH} instead (platform/core/text_controls.h).
bool needs_showing(std::string_view line) {
    // Plain printable ASCII is the rule: only a control or a byte past it needs the full look.
    bool plain = true;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u >= 0x7f) plain = false;
    }
    if (plain) return false;
    for (std::size_t at = find_hidden_control(line); at != std::string_view::npos; at = find_hidden_control(line)) {
        if (line[at] != '\t') return true;
        line.remove_prefix(at + 1);
    }
    return false;
}

} // namespace

void Log::write(LogLevel level, std::string_view raw) { write(level, raw, {}, {}); }

void Log::write(LogLevel level, std::string_view raw, std::string_view type, std::string_view object_path) {
    if (lines_.size() >= max_kept_lines) {
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(max_kept_lines / 2));
        sources_.erase(sources_.begin(), sources_.begin() + static_cast<std::ptrdiff_t>(max_kept_lines / 2));
    }
    std::string escaped;
    std::string_view line = raw;
    if (needs_showing(raw)) {
        escaped = show_hidden_controls(raw);
        line = escaped;
    }
    lines_.emplace_back(line);
    sources_.push_back({std::string(type), std::string(object_path)});
    ++written_;
    if (!echo_) return;
    const char* prefix = level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

bool Log::contains(std::string_view text) const {
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

} // namespace engine
