#pragma once
// Recorders: what headless stand-ins saw (sounds played, frames drawn, ...),
// as plain text lines, by recorder name. Systems register a reader once;
// tests and scenarios read the lines back.
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace engine {

class Engine;

using RecorderReader = std::function<std::vector<std::string>(Engine&)>;

// The lines a system records, oldest dropped first past `cap`, so a long
// run cannot grow them without end. The text of all kept lines shares one
// buffer, reserved once for lines of a usual length and packed down (not
// regrown) when its end is reached, so recording allocates nothing once the
// longest line has been seen: strings are only made when the lines are read.
class RecordedLines {
public:
    explicit RecordedLines(std::size_t cap = 4096) : cap_(cap ? cap : 1) {}
    void add(std::string_view line) { store(line); }
    // Formats into a reused buffer first: add_format("agent {} arrived", name).
    template <class... Args>
    void add_format(fmt::format_string<Args...> format, Args&&... args) {
        scratch_.clear();
        fmt::format_to(std::back_inserter(scratch_), format, std::forward<Args>(args)...);
        store(scratch_);
    }
    // Oldest first.
    std::vector<std::string> lines() const;
    std::size_t size() const { return count_; }
    void clear() { first_ = count_ = 0; }

private:
    struct Span {
        std::size_t offset = 0, size = 0;
    };
    void store(std::string_view line);
    // Moves the kept text to the front of the buffer, growing it only when
    // that leaves too little room for `needed` more bytes.
    void pack(std::size_t needed);

    std::size_t cap_;
    std::vector<Span> spans_; // ring of cap_ lines, oldest at first_
    std::size_t first_ = 0, count_ = 0;
    std::string text_;        // the lines' text, oldest first, in order
    std::string scratch_;
};

// Registers a reader under `name` ("audio", say); returns true for static use.
bool register_recorder(const std::string& name, RecorderReader reader);
// The lines of a recorder; false when no recorder has that name.
bool read_recorder(Engine& engine, const std::string& name, std::vector<std::string>& lines);
std::vector<std::string> recorder_names();

} // namespace engine
