#pragma once
// GlRenderer: draws one engine's render data with OpenGL 3.3 core, into an
// image of its own that the window then shows (and screenshots read). It
// needs a current GL context for its whole life; the window makes one.
//
// The look is flat-shaded low poly: every face takes one light value, from
// the screen-space derivative of its position, so meshes need no normals or
// texture coordinates (textures are projected along each face's main axis,
// one repeat per metre).
//
// It only puts the parts together: the frame builder decides what each pass
// draws (platform/render/frame_builder.h), the GPU copies live in a per-scene
// cache, and each pass is its own type under platform/render/internal/.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render_stats.h"

namespace engine {

class Engine;

class GlRenderer {
public:
    explicit GlRenderer(Engine& engine);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws the frame at `width` x `height` pixels (the drawable size).
    void draw_frame(int width, int height);
    // What the last frame drew.
    const RenderStats& stats() const;
    // Copies the last frame to the default framebuffer (the window).
    void show(int width, int height);
    // The last frame as RGBA8, top row first. False before the first frame.
    bool read_frame(std::vector<std::uint8_t>& rgba, int& width, int& height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes RGBA8 pixels (top row first) as a PNG. False with `error`.
bool write_png(const std::string& file, const std::vector<std::uint8_t>& rgba, int width, int height,
               std::string& error);

} // namespace engine
