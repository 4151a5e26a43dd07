#pragma once
// Sprite: the picture an image shows, a texture and the pixel rectangle of it
// in use (the whole texture unless a backend says otherwise). Names are files
// under assets/sprites (<name>.png), then under assets/textures, or "white".
// The UI only carries it; the renderer loads and draws it
// (platform/render/sprite.h), so the texture is only named here.
#include <memory>
#include <string>

namespace engine {

struct Texture;

struct Sprite {
    static constexpr const char* asset_kind = "sprite";

    std::string name;
    std::shared_ptr<const Texture> texture;
    // Rectangle in texture pixels from the bottom left.
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
};

} // namespace engine
