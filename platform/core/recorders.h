#pragma once
// Recorders: what headless stand-ins saw (sounds played, frames drawn, ...),
// as plain text lines, by recorder name. Systems register a reader once;
// tests and scenarios read the lines back.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Engine;

using RecorderReader = std::function<std::vector<std::string>(Engine&)>;

// Registers a reader under `name` ("audio", say); returns true for static use.
bool register_recorder(const std::string& name, RecorderReader reader);
// The lines of a recorder; false when no recorder has that name.
bool read_recorder(Engine& engine, const std::string& name, std::vector<std::string>& lines);
std::vector<std::string> recorder_names();

} // namespace engine
