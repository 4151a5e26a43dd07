/*
 * Finds textures by name and supplies their pixels in two stages. find_texture tries the built-in
 * first and then a file, for which only the size is kept; read_pixels decodes that file later, on
 * each call, without storing the result. An empty file path is what marks a texture whose pixels
 * are already in memory.
 */
#include "platform/render/texture.h"

#include <system_error>

#include <fmt/format.h>
#include <stb_image.h>

#include "platform/core/assets.h"
#include "platform/core/file_read.h"
#include "platform/render/asset_file.h"

namespace engine {

bool Texture::read_pixels(std::vector<std::uint8_t>& rgba, std::string& error) const {
    if (file.empty()) {
        rgba = pixels;
        return true;
    }
    std::string bytes;
    if (read_regular_file(file, FileKind::image, bytes, error) != FileRead::ok) {
        // Fills in a message only if the reader left none, so its own reason for refusing a file
        // is kept.
        if (error.empty()) error = fmt::format("{}: no such file", file.string());
        return false;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        error = fmt::format("{}: cannot read pixels: {}", file.string(), stbi_failure_reason());
        return false;
    }
    // The 4 passed to the decoder forces four bytes per pixel whatever the file holds, so a 2 x 3
    // image gives 24 bytes. Widening before multiplying keeps the product out of int range limits.
    rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

std::shared_ptr<const Texture> make_builtin_texture(const std::string& name) {
    if (name != "white") return nullptr;
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = t->height = 1;
    t->pixels = {255, 255, 255, 255};
    return t;
}

std::shared_ptr<const Texture> load_texture_file(const std::filesystem::path& file, const std::string& name,
                                                 std::string& error) {
    std::string bytes;
    switch (read_regular_file(file, FileKind::image, bytes, error)) {
    case FileRead::ok: break;
    case FileRead::missing:
        error = fmt::format("no texture named '{}' ({} not found)", name, file.string());
        return nullptr;
    case FileRead::refused: return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w,
                               &h, &channels) ||
        w <= 0 || h <= 0) {
        error = fmt::format("{}: not a readable image ({})", file.string(), stbi_failure_reason());
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->file = file;
    return t;
}

std::shared_ptr<const Texture> find_texture(const std::filesystem::path& root, const std::string& name,
                                            std::string& error) {
    // The built-in wins over a file of the same name, so textures/white.png is not reached from
    // here.
    if (auto t = make_builtin_texture(name)) return t;
    std::filesystem::path file;
    if (!asset_file_path(root, "textures", name, ".png", file, error)) return nullptr;
    return load_texture_file(file, name, error);
}

namespace {
// The constant exists to run this lambda during static initialization, which registers the loader
// without any explicit call.
const bool texture_loader_registered = [] {
    Assets::register_kind(Texture::asset_kind,
                          [](const std::filesystem::path& root, const std::string& name,
                             std::string& error) -> std::shared_ptr<const void> {
                              return find_texture(root, name, error);
                          });
    return true;
}();
} // namespace

} // namespace engine
