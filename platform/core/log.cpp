#include "platform/core/log.h"

#include <cstdio>
#include <string>

namespace engine {

namespace {

// Control characters from data (a scene's text, an address) would reach the
// terminal as escapes or forge extra lines: they are shown as \xHH instead.
bool is_control(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

std::string visible(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 8);
    for (char c : line) {
        if (!is_control(c)) {
            out += c;
            continue;
        }
        static constexpr char hex[] = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        out += "\\x";
        out += hex[u >> 4];
        out += hex[u & 15];
    }
    return out;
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
    for (char c : raw)
        if (is_control(c)) {
            escaped = visible(raw);
            line = escaped;
            break;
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
