// Draws the weapons' pictures for the menu (assets/sprites/weapon_*.png) with
// the game's own renderer: each picture scene of assets/pictures/pictures.json
// (a camera, a light and the weapon's model, written by
// scripts/make_weapon_meshes.py) is drawn in a window on SDL's offscreen
// driver, at twice the picture's size, once over
// black and once over white. The two frames give each pixel's coverage, so
// the picture has a clean transparent background; then it is halved.
//
//   weapon_pictures [--assets DIR]           writes the pictures
//   weapon_pictures [--assets DIR] --check   exit 1 naming a picture that is
//                                            missing or no longer what its scene draws
//
// The pictures are kept in the assets folder (the sprite loader looks there,
// and a copied assets folder stays whole); ctest runs --check so a changed
// model or picture scene fails until the pictures are drawn again.
#include <stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    std::string scene, sprite;
    int width = 0, height = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // top row first, straight (not premultiplied) alpha
};

int fail(const std::string& line) {
    std::fprintf(stderr, "weapon_pictures: %s\n", line.c_str());
    return 2;
}

bool read_list(const fs::path& file, std::vector<Picture>& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = fmt::format("{}: cannot read the list of pictures", file.string());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_array()) {
        error = fmt::format("{}: expects a list of pictures", file.string());
        return false;
    }
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const auto& p = doc[i];
        const bool ok = p.is_object() && p.value("scene", nlohmann::json()).is_string() &&
                        p.value("sprite", nlohmann::json()).is_string() &&
                        p.value("width", nlohmann::json()).is_number_integer() &&
                        p.value("height", nlohmann::json()).is_number_integer();
        if (!ok) {
            error = fmt::format("{}: /{}: a picture needs scene, sprite, width and height", file.string(), i);
            return false;
        }
        Picture pic{p["scene"], p["sprite"], p["width"], p["height"]};
        if (pic.width < 8 || pic.height < 8 || pic.width > 2048 || pic.height > 2048) {
            error = fmt::format("{}: /{}: a picture is 8 to 2048 pixels a side", file.string(), i);
            return false;
        }
        const std::string& s = pic.sprite;
        if (s.empty() || s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            error = fmt::format("{}: /{}: '{}' is not a sprite name", file.string(), i, s);
            return false;
        }
        out.push_back(std::move(pic));
    }
    return true;
}

// One frame of the scene over `background`.
bool draw(engine::Engine& e, engine::Window& w, engine::vec4 background, std::vector<std::uint8_t>& rgba,
          std::string& error) {
    engine::Camera* cam = engine::Camera::main(e);
    if (!cam) {
        error = "the picture scene has no camera";
        return false;
    }
    cam->backgroundColor = background;
    e.run_frames(1, 1.f / 60.f);
    int width = 0, height = 0;
    if (!w.capture(rgba, width, height)) {
        error = "nothing was drawn";
        return false;
    }
    return true;
}

// Coverage from the two frames: over black a pixel is c * a, over white
// c * a + (1 - a); then the average of each 2 x 2 block, weighted by coverage.
Image matte(const std::vector<std::uint8_t>& black, const std::vector<std::uint8_t>& white, int width, int height) {
    Image out;
    out.width = width / 2;
    out.height = height / 2;
    out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float sum[3] = {0, 0, 0}, cover = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::size_t i =
                        (static_cast<std::size_t>(2 * y + dy) * static_cast<std::size_t>(width) + 2 * x + dx) * 4;
                    float a = 0;
                    for (int c = 0; c < 3; ++c) a += 1.f - (white[i + c] - black[i + c]) / 255.f;
                    a = std::clamp(a / 3.f, 0.f, 1.f);
                    for (int c = 0; c < 3; ++c) sum[c] += black[i + c] / 255.f; // already times a
                    cover += a;
                }
            const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + x) * 4;
            for (int c = 0; c < 3; ++c)
                out.rgba[o + c] = static_cast<std::uint8_t>(
                    std::lround(cover > 0 ? std::clamp(sum[c] / cover, 0.f, 1.f) * 255.f : 0.f));
            out.rgba[o + 3] = static_cast<std::uint8_t>(std::lround(cover / 4.f * 255.f));
        }
    return out;
}

bool render(const fs::path& assets, const Picture& p, Image& out, std::string& error) {
    engine::EngineConfig config;
    config.assets_root = assets;
    config.log_echo = false;
    engine::Engine e(config);
    // The finest level: the pictures are made once, not every frame.
    engine::quality_settings(e).set_level(engine::QualitySettings::level_count - 1);
    engine::WindowOptions wo;
    wo.width = p.width * 2;
    wo.height = p.height * 2;
    wo.vsync = false;
    wo.title = "weapon pictures";
    auto window = engine::Window::open(e, wo, error);
    if (!window) return false;
    if (window->drawable_width() != wo.width || window->drawable_height() != wo.height) {
        error = fmt::format("the window draws {}x{}, not {}x{}", window->drawable_width(), window->drawable_height(),
                            wo.width, wo.height);
        return false;
    }
    const fs::path scene = assets / "pictures" / p.scene;
    if (!e.scenes().load_now(scene.string(), &error)) {
        error = fmt::format("{}: {}", scene.string(), error);
        return false;
    }
    std::vector<std::uint8_t> black, white;
    if (!draw(e, *window, {0, 0, 0, 1}, black, error) || !draw(e, *window, {1, 1, 1, 1}, white, error)) return false;
    out = matte(black, white, wo.width, wo.height);
    return true;
}

// How far a stored picture may be from a fresh drawing and still count as
// the same: another build of the software rasteriser may round an edge pixel
// differently, a changed model moves whole parts.
bool same_picture(const Image& a, const Image& b, std::string& why) {
    if (a.width != b.width || a.height != b.height) {
        why = fmt::format("it is {}x{}, the scene draws {}x{}", b.width, b.height, a.width, a.height);
        return false;
    }
    std::size_t off = 0;
    const std::size_t pixels = a.rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            // Colour under no coverage is no colour: compare premultiplied.
            const int va = c == 3 ? a.rgba[i * 4 + 3] : a.rgba[i * 4 + c] * a.rgba[i * 4 + 3] / 255;
            const int vb = c == 3 ? b.rgba[i * 4 + 3] : b.rgba[i * 4 + c] * b.rgba[i * 4 + 3] / 255;
            worst = std::max(worst, std::abs(va - vb));
        }
        if (worst > 24) ++off;
    }
    if (off * 200 > pixels) { // more than half a percent
        why = fmt::format("{} of its {} pixels differ from what its scene draws now", off, pixels);
        return false;
    }
    return true;
}

bool load_png(const fs::path& file, Image& out) {
    int w = 0, h = 0, n = 0;
    std::uint8_t* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

int run(int argc, char** argv) {
    fs::path assets = FPS_ASSETS_DIR;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check") {
            check = true;
        } else if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else {
            return fail(fmt::format("unknown option '{}' (use: weapon_pictures [--assets DIR] [--check])", a));
        }
    }
    std::vector<Picture> pictures;
    std::string error;
    if (!read_list(assets / "pictures" / "pictures.json", pictures, error)) return fail(error);
    // Always SDL's offscreen driver on Mesa's software rasteriser (unless asked otherwise): no window
    // flashes up, and a machine with a GPU draws what CI, without one, checks against.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    int stale = 0;
    for (const Picture& p : pictures) {
        Image fresh;
        if (!render(assets, p, fresh, error)) return fail(fmt::format("{}: {}", p.sprite, error));
        const fs::path file = assets / "sprites" / (p.sprite + ".png");
        if (check) {
            Image kept;
            std::string why = "it is missing or not a picture";
            if (!load_png(file, kept) || !same_picture(fresh, kept, why)) {
                std::fprintf(stderr, "weapon_pictures: %s is out of date: %s; run build/weapon_pictures again\n",
                             file.string().c_str(), why.c_str());
                ++stale;
            }
            continue;
        }
        if (!stbi_write_png(file.string().c_str(), fresh.width, fresh.height, 4, fresh.rgba.data(), fresh.width * 4))
            return fail(fmt::format("{}: cannot write the picture there", file.string()));
        std::printf("wrote %s (%dx%d)\n", file.string().c_str(), fresh.width, fresh.height);
    }
    return stale ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(fmt::format("internal error: {}", e.what()));
    }
}
