#pragma once
// Making sprites: the sprite asset loader lives here, next to the textures it
// reads; the type itself is the UI's (platform/ui/sprite.h).
#include <memory>
#include <string>

#include "platform/render/texture.h"
#include "platform/ui/sprite.h"

namespace engine {

// A sprite covering the whole of `texture`.
std::shared_ptr<const Sprite> make_sprite(std::string name, std::shared_ptr<const Texture> texture);

} // namespace engine
