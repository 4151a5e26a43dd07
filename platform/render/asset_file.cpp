/*
 * Checks an asset name part by part before joining it to the root and folder. A refused name
 * leaves the output path untouched and fills the error text instead.
 */
#include "platform/render/asset_file.h"

#include <fmt/format.h>

namespace engine {

namespace {
bool plain_name(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    std::size_t part_start = 0;
    // Runs one step past the end so the last part goes through the same check as the others:
    // "a/.." is refused at i == 4, "a//b" at i == 2 for its empty part.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string part = name.substr(part_start, i - part_start);
            if (part.empty() || part == "." || part == "..") return false;
            part_start = i + 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '_' || c == '-' || c == '.' || c >= 0x80;
        if (!ok) return false;
    }
    return true;
}
} // namespace

bool asset_file_path(const std::filesystem::path& root, const char* folder, const std::string& name,
                     const char* extension, std::filesystem::path& out, std::string& error) {
    if (!plain_name(name)) {
        error = fmt::format("'{}' is not a valid asset name", name);
        return false;
    }
    out = root / folder / (name + extension);
    return true;
}

} // namespace engine
