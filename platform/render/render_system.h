#pragma once
// RenderSystem: what there is to draw. Renderers, cameras and world texts
// enter the lists when they become enabled and active, and leave when they
// stop (disabled, deactivated or destroyed). It owns the quality settings.
//
// At the render phase it notes a one-line summary of the frame for the
// "render" recorder whenever that summary changes, e.g.
//   "frame 12: 3 renderers, 1 texts, camera Main fov 60 far 1000, quality High",
// then hands the frame to its drawing backend when there is one (the window).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/recorders.h"
#include "platform/core/system.h"
#include "platform/render/auto_quality.h"
#include "platform/render/quality_settings.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class RenderBackend;
class Sky;
class TextMesh;

// The drawing techniques that can be turned off one by one, so a benchmark
// measures what each saves in one run. All on in the game.
struct RenderTechniques {
    bool front_to_back = true; // opaque draws nearest first, so hidden faces fail the depth test before shading
    // Opaque meshes' depth drawn first, so each pixel is lit once. Off: the
    // software renderer measured it slower, and a phone's tiled GPU drops
    // hidden pixels itself.
    bool depth_prepass = false;
    bool keep_shadows = true;  // shadow maps kept while nothing in them moves
    bool cull_small = true;    // objects too small on screen skipped (as far as the quality level says)
    bool cap_pixels = true;    // the 3D view of a dense screen drawn at fewer pixels (the level's cap)
    bool skip_white = true;    // meshes with no texture read none
    bool direct_view = true;   // a full-size single-sample view drawn straight into the frame, not copied
    // A benchmark's stand-in for the current level's row; null: the level's own.
    const QualityLevel* quality = nullptr;
};

class RenderSystem : public EngineSystem {
public:
    // Lines kept for the recorder; older ones are dropped.
    static constexpr std::size_t max_recorded_lines = 4096;

    explicit RenderSystem(Engine& engine);

    void render() override;

    QualitySettings& quality() { return quality_; }
    RenderTechniques& techniques() { return techniques_; }
    // What drawing uses: the techniques' stand-in row, or the current level's.
    const QualityLevel& drawing_quality() const {
        return techniques_.quality ? *techniques_.quality : quality_.current();
    }

    // In the order they became active.
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<TextMesh*>& text_meshes() const { return texts_; }
    // Enabled cameras by depth (lowest first: drawn first), ties in list order.
    std::vector<Camera*> cameras_by_depth() const;
    // The same into `out` (cleared first), for a caller that reuses its list.
    void cameras_by_depth(std::vector<Camera*>& out) const;

    // The directional light that lights the scene: the first enabled one,
    // or null (the backend then uses a default sun).
    Light* main_light() const { return lights_.empty() ? nullptr : lights_.front(); }
    // The scene's sky and fog: the first enabled one, or null (a plain
    // background colour and the camera's own fog).
    Sky* main_sky() const { return skies_.empty() ? nullptr : skies_.front(); }

    std::vector<std::string> recorded() const { return lines_.lines(); }

    // ---- the first run's quality level ----------------------------------------
    // Where the level a device's first run measured is kept, for the runs after it.
    static constexpr std::string_view measured_quality_key = "MeasuredQualityLevel";
    // Played in a window: a device with a level measured before starts at
    // it; one without measures its first seconds (note_frame_time) and starts
    // lower when slow, and keeps what it found. A level set through
    // quality().set_level() (the player's pick in the settings) always wins:
    // nothing measured replaces it, and a pick made during the measurement
    // ends it. Headless runs, scenarios and benchmarks never start it.
    void start_auto_quality();
    // The window's time for a frame, ms.
    void note_frame_time(float ms);
    bool measuring_quality() const { return auto_quality_.has_value(); }

    // ---- drawing backend ------------------------------------------------------
    // Not owned; null (headless) draws nothing. Whoever installs it removes
    // it before it goes.
    void set_backend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* backend() const { return backend_; }
    // A PNG of the last frame drawn. False with `error` in a headless run.
    bool save_screenshot(const std::filesystem::path& file, std::string& error);

    // Called by the components themselves.
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(Camera& c);
    void remove(Camera& c);
    void add(TextMesh& t);
    void remove(TextMesh& t);
    void add(Light& l);
    void remove(Light& l);
    void add(Sky& s);
    void remove(Sky& s);

private:
    struct Summary {
        std::size_t renderers = 0, texts = 0;
        const Camera* camera = nullptr;
        float fov = 0.f, far = 0.f;
        int quality = -1;
        bool operator==(const Summary&) const = default;
    };

    Engine& engine_;
    QualitySettings quality_;
    RenderTechniques techniques_;
    std::optional<AutoQuality> auto_quality_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<TextMesh*> texts_;
    std::vector<Light*> lights_;
    std::vector<Sky*> skies_;
    RenderBackend* backend_ = nullptr;
    Summary last_;
    bool recorded_once_ = false;
    RecordedLines lines_{max_recorded_lines};
};

// The engine's quality settings (its render system's).
QualitySettings& quality_settings(Engine& engine);

} // namespace engine
