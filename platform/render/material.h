#pragma once
// Material: how a renderer paints its mesh, a main texture tinted by a
// colour. A plain value; renderers share loaded materials and take their own
// copy when one of theirs is written (see MeshRenderer).
//
// Names are files under assets/materials (<name>.json:
//   {"mainTexture": "bark", "color": [1, 1, 1, 1]}, both keys optional),
// then a texture of that name (white colour), the built-in "default"
// (white texture, white colour), or a plain colour written "#rrggbb" or
// "#rrggbbaa" (white texture, that colour).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace engine {

struct Material {
    static constexpr const char* asset_kind = "material";

    std::string name;
    AssetRef<Texture> mainTexture;
    vec4 color{1.f}; // r, g, b, a in [0, 1]; default opaque white
};

// "#rrggbb" or "#rrggbbaa" (hex digits) as a colour; false on other text.
bool parse_hex_color(const std::string& text, vec4& out);

// Parses a material file's JSON; null and `error` naming `label` and the key
// on bad input. Textures are looked up under `root`.
std::shared_ptr<const Material> parse_material_json(const std::string& text, const std::string& name,
                                                    const std::string& label, const std::filesystem::path& root,
                                                    std::string& error);

} // namespace engine
