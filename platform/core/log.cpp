#include "platform/core/log.h"

#include <cstdio>

namespace engine {

void Log::write(LogLevel level, std::string_view line) {
    if (lines_.size() >= max_kept_lines)
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(max_kept_lines / 2));
    lines_.emplace_back(line);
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
