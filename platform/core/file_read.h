#pragma once
// The one way the game reads a file it did not write (scenes, templates,
// meshes, sounds, fonts, images, the scene index, scenarios): a regular file
// only, and no larger than its kind may be. A FIFO would block the open for
// ever, a link to a device would be read until memory runs out, a folder
// reads as nothing at all; each is refused with one line naming the file.
#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

enum class FileKind { scene, scene_index, template_file, mesh, material, sound, font, image, scenario, animation };

// The largest file of a kind that is read, in bytes. Far above anything the
// game ships (its largest scene is under half a megabyte), far below what
// would run a phone out of memory.
std::size_t max_file_bytes(FileKind kind);
// "scene file", "mesh file", ... for messages.
const char* file_kind_name(FileKind kind);

enum class FileRead {
    ok,
    missing, // no such file (nothing to refuse: the caller says what it looked for)
    refused, // there, but not read: `error` is one line naming the file
};

// Reads the whole of `file` into `out`. The file is opened without
// blocking and checked on the open descriptor, so what is checked is what
// is read.
FileRead read_regular_file(const std::filesystem::path& file, FileKind kind, std::string& out, std::string& error);

} // namespace engine
