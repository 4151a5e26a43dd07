#pragma once
// RenderBackend: what turns the render data into pixels. The render system
// calls draw() at the render phase of every frame; headless runs have none.
// The window installs one (see platform/window/window.h).
#include <filesystem>
#include <string>

namespace engine {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Draws the frame (3D view, then the UI) and shows it.
    virtual void draw() = 0;
    // Writes the last frame drawn to a PNG file. False with `error` when
    // nothing was drawn yet or the file cannot be written.
    virtual bool save_screenshot(const std::filesystem::path& file, std::string& error) = 0;
};

} // namespace engine
