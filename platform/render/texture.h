#pragma once
// Texture: a picture by name, the main texture of materials and the source of
// sprites. Names are files under assets/textures (<name>.png) or the built-in
// "white" (1 x 1, opaque white). Loading reads only the size; the pixels of a
// file are read when a drawing backend asks for them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Texture {
    static constexpr const char* asset_kind = "texture";

    std::string name;
    int width = 0;  // pixels
    int height = 0; // pixels
    std::filesystem::path file; // empty for built-ins
    std::vector<std::uint8_t> pixels; // RGBA8, top row first; built-ins only

    // RGBA8 pixels, top row first: the built-in's own, or decoded from the
    // file now. False with `error` when the file is gone or broken.
    bool read_pixels(std::vector<std::uint8_t>& rgba, std::string& error) const;
};

// The built-in texture of a name ("white"), or null.
std::shared_ptr<const Texture> make_builtin_texture(const std::string& name);
// A texture from an image file: size read from its header; null and `error`
// when the file is missing or not an image.
std::shared_ptr<const Texture> load_texture_file(const std::filesystem::path& file, const std::string& name,
                                                 std::string& error);
// A texture by asset name (built-in, then assets/textures/<name>.png), as the
// asset loader finds it; for loaders of other kinds that name textures.
std::shared_ptr<const Texture> find_texture(const std::filesystem::path& root, const std::string& name,
                                            std::string& error);

} // namespace engine
