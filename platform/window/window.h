#pragma once
// Window: the game on a desktop. An SDL window with an OpenGL 3.3 core
// context; it installs itself as the engine's drawing backend, so every
// engine frame is drawn and shown at the render phase, and it feeds window
// events (keys, mouse, touch, gamepads, focus, close) into the engine's
// input for the next frame.
//
// With no display SDL falls back to its offscreen driver: everything works
// the same and screenshots are exact, there is just nothing to look at.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_stats.h"

namespace engine {

class Engine;

struct WindowOptions {
    int width = 1280;  // window size in screen units (drawable pixels may be more on high-DPI screens)
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "fps";
};

// The largest side, in pixels, that the game draws at: --window's limit and
// the cap on a window resized while running. Past it a GL rasteriser's
// coordinates run out and the images would take gigabytes.
inline constexpr int max_window_side = 16384;

struct DrawSize {
    int width = 1;
    int height = 1;
    bool capped = false; // smaller than asked
};

// The size to draw a `width` x `height` drawable at: each side at most
// `max_side` (scaled down together, so the picture keeps its shape), and at
// least 1.
DrawSize fit_draw_size(int width, int height, int max_side = max_window_side);

// True when there is a screen to open a window on (an X11 or Wayland
// display, or an SDL video driver chosen by hand).
bool display_available();

class Window final : public RenderBackend {
public:
    // Null with `error` (one line) when SDL or OpenGL cannot start.
    static std::unique_ptr<Window> open(Engine& engine, const WindowOptions& options, std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // RenderBackend: draws and shows the frame, then reads pending events.
    void draw() override;
    bool save_screenshot(const std::filesystem::path& file, std::string& error) override;

    // The last frame drawn as RGBA8, top row first (what a screenshot
    // writes). False before the first frame.
    bool capture(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    // Reads pending events without drawing (the loop calls it while minimised).
    void pump_events();
    // Minimised or hidden: the loop stops stepping the game.
    bool minimized() const;
    bool focused() const;
    // The size drawing uses, in pixels.
    int drawable_width() const;
    int drawable_height() const;
    // Waits until the GPU has drawn everything asked of it (benchmarks).
    void finish();
    // What the last frame drew (benchmarks, tests).
    const RenderStats& render_stats() const;
    // The developer inspector (F1 toggles it).
    bool inspector_visible() const;
    void set_inspector_visible(bool on);
    // At most `fps` frames a second (0: no cap, vsync alone), in every run
    // that draws, scenarios included.
    void set_frame_cap(int fps);
    void set_fullscreen(bool on);
    bool fullscreen() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
