/*
 * Wraps textures as sprites measured in pixels. The loader looks for a .png under "sprites" first
 * and falls back to a texture of the same name, and both routes end in make_sprite().
 */
#include "platform/render/sprite.h"

#include <system_error>

#include <fmt/format.h>

#include "platform/core/assets.h"
#include "platform/render/asset_file.h"

namespace engine {

// A null texture is accepted and leaves the size at the defaults of Sprite.
std::shared_ptr<const Sprite> make_sprite(std::string name, std::shared_ptr<const Texture> texture) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    if (texture) {
        s->width = static_cast<float>(texture->width);
        s->height = static_cast<float>(texture->height);
    }
    // Moved last, since the size above is read through this pointer and the move empties it.
    s->texture = std::move(texture);
    return s;
}

namespace {
const bool sprite_loader_registered = [] {
    Assets::register_kind(Sprite::asset_kind, [](const std::filesystem::path& root, const std::string& name,
                                                 std::string& error) -> std::shared_ptr<const void> {
        std::filesystem::path file;
        if (!asset_file_path(root, "sprites", name, ".png", file, error)) return nullptr;
        std::error_code ec;
        // The error_code form does not throw; a path that cannot be examined counts as no file and
        // goes on to the texture lookup.
        if (std::filesystem::is_regular_file(file, ec)) {
            auto t = load_texture_file(file, name, error);
            // A sprite file that exists but fails to load ends the search here, so the error is
            // about that file and no texture quietly replaces it.
            return t ? make_sprite(name, t) : nullptr;
        }
        // Kept apart from error so the final message can report both the missing file and the
        // failed texture lookup.
        std::string texture_error;
        auto t = find_texture(root, name, texture_error);
        if (!t) {
            error = fmt::format("no sprite named '{}' ({} not found; {})", name, file.string(), texture_error);
            return nullptr;
        }
        return make_sprite(name, t);
    });
    return true;
}();
} // namespace

} // namespace engine
