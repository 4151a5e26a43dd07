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
// run cannot grow them without end. The lines live in a ring whose strings
// are reused: once it is full (and its lines have grown to their usual
// length), recording allocates nothing.
class RecordedLines {
public:
    explicit RecordedLines(std::size_t cap = 4096) : cap_(cap ? cap : 1) {}
    void add(std::string_view line) { next().assign(line); }
    // Formats straight into the reused line: add_format("agent {} arrived", name).
    template <class... Args>
    void add_format(fmt::format_string<Args...> format, Args&&... args) {
        std::string& line = next();
        line.clear();
        fmt::format_to(std::back_inserter(line), format, std::forward<Args>(args)...);
    }
    // Oldest first.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        out.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) out.push_back(ring_[(first_ + i) % cap_]);
        return out;
    }
    std::size_t size() const { return count_; }
    void clear() { first_ = count_ = 0; }

private:
    std::string& next() {
        if (count_ == cap_) {
            std::string& oldest = ring_[first_];
            first_ = (first_ + 1) % cap_;
            return oldest;
        }
        const std::size_t i = (first_ + count_++) % cap_;
        if (i == ring_.size()) ring_.emplace_back();
        return ring_[i];
    }

    std::size_t cap_;
    std::vector<std::string> ring_;
    std::size_t first_ = 0, count_ = 0;
};

// Registers a reader under `name` ("audio", say); returns true for static use.
bool register_recorder(const std::string& name, RecorderReader reader);
// The lines of a recorder; false when no recorder has that name.
bool read_recorder(Engine& engine, const std::string& name, std::vector<std::string>& lines);
std::vector<std::string> recorder_names();

} // namespace engine
