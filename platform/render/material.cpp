/*
 * Turns a material name into a material, through a loader registered with the asset system during
 * static initialisation. The loader tries the built-in default, then a colour, then a JSON file,
 * then a texture of that name, and the first form that fits decides. A failure returns null with a
 * message for the caller.
 */
#include "platform/render/material.h"

#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/render/asset_file.h"
#include "platform/scene/scene_loader.h"

namespace engine {

namespace {
using json = nlohmann::json;

// Fills the reference only when the texture is found; on failure it stays as it was and the caller
// decides whether that matters.
bool texture_ref(const std::filesystem::path& root, const std::string& name, AssetRef<Texture>& out,
                 std::string& error) {
    auto t = find_texture(root, name, error);
    if (!t) return false;
    out.name = name;
    out.asset = std::move(t);
    return true;
}
} // namespace

// Reads two hex digits per channel: "#ff8000" gives 255, 128 and 0, so 1, about 0.502 and 0, with
// alpha left at 1. `out` is written only once every digit has proved good.
bool parse_hex_color(const std::string& text, vec4& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float v[4] = {0.f, 0.f, 0.f, 1.f};
    const std::size_t channels = (text.size() - 1) / 2;
    for (std::size_t i = 0; i < channels; ++i) {
        int byte = 0;
        // Skips the '#': channel 1 reads characters 3 and 4.
        for (std::size_t k = 1 + 2 * i; k < 3 + 2 * i; ++k) {
            const char c = text[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            byte = byte * 16 + d;
        }
        v[i] = static_cast<float>(byte) / 255.f;
    }
    out = vec4(v[0], v[1], v[2], v[3]);
    return true;
}

std::shared_ptr<const Material> parse_material_json(const std::string& text, const std::string& name,
                                                    const std::string& label, const std::filesystem::path& root,
                                                    std::string& error) {
    // With exceptions turned off, broken JSON comes back as a discarded value and is reported like
    // any other wrong document.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = fmt::format("{}: expects a JSON object", label);
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    m->name = name;
    for (const auto& [key, v] : doc.items()) {
        if (key == "mainTexture") {
            if (!v.is_string()) {
                error = fmt::format("{}: /mainTexture: expects a texture name", label);
                return nullptr;
            }
            std::string texture_error;
            if (!texture_ref(root, v.get<std::string>(), m->mainTexture, texture_error)) {
                error = fmt::format("{}: /mainTexture: {}", label, texture_error);
                return nullptr;
            }
        } else if (key == "color") {
            // The shape is checked before the elements are looked at, and every element must be a
            // number, so the conversion below cannot throw on a wrong type.
            const bool shape = v.is_array() && (v.size() == 3 || v.size() == 4);
            bool numbers = shape;
            if (shape)
                for (const auto& c : v) numbers = numbers && c.is_number();
            if (!numbers) {
                error = fmt::format("{}: /color: expects [r, g, b] or [r, g, b, a]", label);
                return nullptr;
            }
            // Three numbers leave alpha at its default of 1.
            for (std::size_t i = 0; i < v.size(); ++i) m->color[static_cast<int>(i)] = v[i].get<float>();
        } else {
            // Unknown keys are refused, so a misspelt one is reported instead of silently leaving
            // the default in place.
            error = fmt::format("{}: unknown key '{}'", label, key);
            return nullptr;
        }
    }
    // White leaves the colour unchanged when the two are multiplied, so a file with only a colour
    // paints that colour.
    if (!m->mainTexture) texture_ref(root, "white", m->mainTexture, error);
    return m;
}

namespace {
// The constant exists only for its initialiser, which registers the loader once at program start.
const bool material_loader_registered = [] {
    Assets::register_kind(Material::asset_kind, [](const std::filesystem::path& root, const std::string& name,
                                                   std::string& error) -> std::shared_ptr<const void> {
        if (name == "default") {
            auto m = std::make_shared<Material>();
            m->name = name;
            texture_ref(root, "white", m->mainTexture, error);
            return m;
        }
        // A leading '#' settles that the name is a colour; bad digits are an error and no file or
        // texture is looked up.
        if (!name.empty() && name[0] == '#') {
            vec4 c;
            if (!parse_hex_color(name, c)) {
                error = fmt::format("material '{}': a colour is #rrggbb or #rrggbbaa (hex digits)", name);
                return nullptr;
            }
            auto m = std::make_shared<Material>();
            m->name = name;
            m->color = c;
            texture_ref(root, "white", m->mainTexture, error);
            return m;
        }
        std::filesystem::path file;
        if (!asset_file_path(root, "materials", name, ".json", file, error)) return nullptr;
        std::error_code ec;
        // Anything by the name (a folder, a FIFO) is refused with its own line, not taken for a texture.
        if (std::filesystem::exists(file, ec)) {
            // Once the file exists its result is final: an unreadable or faulty one fails the load
            // even if a texture has the same name.
            std::string text;
            if (!read_text_file(file.string(), FileKind::material, text, error)) return nullptr;
            return parse_material_json(text, name, file.string(), root, error);
        }
        // A bare texture is the common case: no file needed for it.
        auto m = std::make_shared<Material>();
        m->name = name;
        // Kept apart from `error` so that the final message can name both the file and the texture
        // that were tried.
        std::string texture_error;
        if (!texture_ref(root, name, m->mainTexture, texture_error)) {
            error = fmt::format("no material named '{}' ({} not found; {})", name, file.string(), texture_error);
            return nullptr;
        }
        return m;
    });
    return true;
}();
} // namespace

} // namespace engine
