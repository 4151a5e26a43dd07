#include "platform/core/recorders.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, RecorderReader>& readers() {
    static std::map<std::string, RecorderReader> m;
    return m;
}
} // namespace

bool register_recorder(const std::string& name, RecorderReader reader) {
    readers()[name] = std::move(reader);
    return true;
}

bool read_recorder(Engine& engine, const std::string& name, std::vector<std::string>& lines) {
    auto it = readers().find(name);
    if (it == readers().end()) return false;
    lines = it->second(engine);
    return true;
}

std::vector<std::string> recorder_names() {
    std::vector<std::string> out;
    for (const auto& [n, _] : readers()) out.push_back(n);
    return out;
}

} // namespace engine
