#pragma once
// The engine log: one plain text line per event, to standard error and to an
// in-memory sink that tests and scenarios read back.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { info, warning, error };

class Log {
public:
    void info(std::string_view line) { write(LogLevel::info, line); }
    void warning(std::string_view line) { write(LogLevel::warning, line); }
    void error(std::string_view line) { write(LogLevel::error, line); }
    void write(LogLevel level, std::string_view line);
    // A line a component wrote (through Component::log()): its type name and
    // its object's path are kept beside the line, for tests and scenarios
    // that ask who said it.
    void write(LogLevel level, std::string_view line, std::string_view type, std::string_view object_path);
    struct Source {
        std::string type;        // "" for the engine's own lines
        std::string object_path;
    };
    // One per kept line, in step with lines().
    const std::vector<Source>& sources() const { return sources_; }

    // The in-memory sink keeps the most recent lines only, so a hook that
    // logs every frame cannot grow it without end.
    static constexpr std::size_t max_kept_lines = 10'000;

    // Recent lines (at least the last max_kept_lines / 2, at most
    // max_kept_lines), without level prefix, oldest first.
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear() {
        lines_.clear();
        sources_.clear();
    }
    // Lines written since the start, kept or not: line number n (from 0) is
    // lines()[n - (written() - lines().size())] while it is still kept.
    std::size_t written() const { return written_; }

    // Standard error echo; on by default, tests may switch it off.
    void set_echo(bool on) { echo_ = on; }
    bool echo() const { return echo_; }

private:
    std::vector<std::string> lines_;
    std::vector<Source> sources_;
    std::size_t written_ = 0;
    bool echo_ = true;
};

} // namespace engine
