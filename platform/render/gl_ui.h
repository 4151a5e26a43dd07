#pragma once
// GlUiPainter: draws the screen-space UI (canvases in order, images with
// sprites or colours, button tints, texts through SDL_ttf) over the 3D view,
// in pixels from the bottom left. Part of GlRenderer; needs its GL context.
#include <memory>

#include "platform/core/math.h"

namespace engine {

class Engine;
struct Texture;

class GlUiPainter {
public:
    // `texture_of` is the renderer's texture cache.
    using TextureLookup = unsigned (*)(void* owner, const std::shared_ptr<const Texture>& texture);

    GlUiPainter(Engine& engine, TextureLookup lookup, void* owner);
    ~GlUiPainter();
    GlUiPainter(const GlUiPainter&) = delete;
    GlUiPainter& operator=(const GlUiPainter&) = delete;

    // Fits the canvases to the screen, then paints them into the bound framebuffer.
    void paint(int width, int height);

    // Draws `text` as a world-space label; used for 3D texts. Returns the
    // GL texture and its pixel size, or 0 when there is no font.
    unsigned text_texture(const std::string& text, int pixel_size, int wrap_width, int& w, int& h);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
