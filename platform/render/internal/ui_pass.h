#pragma once
// UiPass: draws the screen-space UI (canvases in order, images with
// sprites or colours, button tints, texts through SDL_ttf) over the 3D view,
// in pixels from the bottom left. Part of GlRenderer; needs its GL context.
// It also renders the pictures of 3D texts for the transparent pass.
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace engine {

class Engine;
class GpuResources;

class UiPass {
public:
    // Sprites' textures come from the renderer's cache.
    UiPass(Engine& engine, GpuResources& gpu);
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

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
