#pragma once
// Builds scene objects from scene and template JSON. Everything is created
// staged (no hooks run); references are resolved after every object exists.
// Any error leaves nothing behind and is reported as one line naming the
// file and the JSON path.
#include <string>
#include <vector>

#include "platform/core/file_read.h"

namespace engine {

class Runtime;
class GameObject;

struct LoadResult {
    bool ok = false;
    std::string error;               // "file: /json/path: what is wrong"
    std::string scene_name;          // a scene file's "name", if it has one
    std::vector<GameObject*> roots;  // staged roots, in file order
    // Not loaded because the run is ending (the engine's stop request):
    // nothing is wrong with the file.
    bool stopped = false;
};

// A scene: {"name": ..., "objects": [ object, ... ]}.
LoadResult load_scene_json(Runtime& runtime, const std::string& text, const std::string& label);
// A template: one object at the top level.
LoadResult load_template_json(Runtime& runtime, const std::string& text, const std::string& label);

// The whole of a text file of a kind (platform/core/file_read.h: regular
// files only, within the kind's size); false with `error` as one line.
bool read_text_file(const std::string& path, FileKind kind, std::string& out, std::string& error);
// "line L, column C" of a byte offset in `text`, for syntax errors.
std::string where_in_text(const std::string& text, std::size_t offset);

} // namespace engine
