#pragma once
// Where a named asset lives under the assets root. Names come from scene
// files, so a name may not climb out of its folder or be absolute.
#include <filesystem>
#include <string>

namespace engine {

// root/folder/name.extension when `name` is a plain relative name (letters,
// digits, spaces, '_', '-', '.', and '/' between parts; no "..", no leading
// '/'); otherwise false with `error` filled.
bool asset_file_path(const std::filesystem::path& root, const char* folder, const std::string& name,
                     const char* extension, std::filesystem::path& out, std::string& error);

} // namespace engine
