#pragma once
// Recorders: what headless stand-ins saw (sounds played, frames drawn, ...),
// as plain text lines, by recorder name. Systems register a reader once;
// tests and scenarios read the lines back.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Engine;

using RecorderReader = std::function<std::vector<std::string>(Engine&)>;

// The lines a system records, oldest dropped first past `cap`, so a long
// run cannot grow them without end.
class RecordedLines {
public:
    explicit RecordedLines(std::size_t cap = 4096) : cap_(cap) {}
    void add(std::string line) {
        if (lines_.size() >= cap_) lines_.pop_front();
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines() const { return {lines_.begin(), lines_.end()}; }
    std::size_t size() const { return lines_.size(); }
    void clear() { lines_.clear(); }

private:
    std::size_t cap_;
    std::deque<std::string> lines_;
};

// Registers a reader under `name` ("audio", say); returns true for static use.
bool register_recorder(const std::string& name, RecorderReader reader);
// The lines of a recorder; false when no recorder has that name.
bool read_recorder(Engine& engine, const std::string& name, std::vector<std::string>& lines);
std::vector<std::string> recorder_names();

} // namespace engine
