#pragma once
// A real window on SDL's offscreen driver (Mesa's software renderer): no
// display needed, and the pixels drawn can be read back exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/window/window.h"

namespace engine::testing {

struct Rgb {
    int r, g, b;
};

class OffscreenWindow : public ::testing::Test {
protected:
    static constexpr int width = 320;
    static constexpr int height = 180;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine_ = std::make_unique<Engine>();
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.vsync = false;
        std::string error;
        window_ = Window::open(*engine_, o, error);
        ASSERT_TRUE(window_) << error;
    }

    void TearDown() override {
        if (!engine_) return;
        window_.reset();
        engine_.reset();
    }

    void load(const std::string& scene_json) {
        std::string error;
        ASSERT_TRUE(engine_->scenes().load_text_now(scene_json, "test scene", &error)) << error;
    }

    // Runs frames and reads the last one back.
    void draw(int frames = 1) {
        engine_->run_frames(frames, 1.f / 60.f);
        int w = 0, h = 0;
        ASSERT_TRUE(window_->capture(pixels_, w, h));
        ASSERT_EQ(w, window_->drawable_width());
        ASSERT_EQ(h, window_->drawable_height());
        w_ = w;
        h_ = h;
    }

    // Pixel at (x, y) from the top left, in fractions of the frame.
    Rgb at(float fx, float fy) const {
        const int x = std::min(static_cast<int>(fx * static_cast<float>(w_)), w_ - 1);
        const int y = std::min(static_cast<int>(fy * static_cast<float>(h_)), h_ - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

    static bool reddish(Rgb c) { return c.r > 120 && c.g < 70 && c.b < 70; }
    static bool sky(Rgb c) { return c.b > 150 && c.b > c.r + 30; }

    Engine& engine() { return *engine_; }
    Window& window() { return *window_; }

    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Window> window_;
    std::vector<std::uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

// A red cube in front of the main camera under a sun, nothing else: sky
// all round it.
inline const char* red_cube_scene = R"({
  "name": "Red Cube",
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -4],
      "components": [ { "type": "Camera", "fieldOfView": 60, "farClipPlane": 100 } ] },
    { "name": "Sun", "rotation": [40, 20, 0], "components": [ { "type": "Light" } ] },
    { "name": "Cube", "rotation": [0, 25, 0],
      "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#e02020"] } ] }
  ]
})";

} // namespace engine::testing
