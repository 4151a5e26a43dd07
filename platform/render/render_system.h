#pragma once
// RenderSystem: what there is to draw. Renderers, cameras and world texts
// enter the lists when they become enabled and active, and leave when they
// stop (disabled, deactivated or destroyed). It owns the quality settings.
//
// No drawing yet: at the render phase it notes a one-line summary of the
// frame for the "render" recorder whenever that summary changes, e.g.
//   "frame 12: 3 renderers, 1 texts, camera Main fov 60 far 1000, quality High".
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/recorders.h"
#include "platform/core/system.h"
#include "platform/render/quality_settings.h"

namespace engine {

class Camera;
class MeshRenderer;
class TextMesh;

class RenderSystem : public EngineSystem {
public:
    // Lines kept for the recorder; older ones are dropped.
    static constexpr std::size_t max_recorded_lines = 4096;

    explicit RenderSystem(Engine& engine);

    void render() override;

    QualitySettings& quality() { return quality_; }

    // In the order they became active.
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<TextMesh*>& text_meshes() const { return texts_; }
    // Enabled cameras by depth (lowest first: drawn first), ties in list order.
    std::vector<Camera*> cameras_by_depth() const;

    std::vector<std::string> recorded() const { return lines_.lines(); }

    // Called by the components themselves.
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(Camera& c);
    void remove(Camera& c);
    void add(TextMesh& t);
    void remove(TextMesh& t);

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
    std::vector<MeshRenderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<TextMesh*> texts_;
    Summary last_;
    bool recorded_once_ = false;
    RecordedLines lines_{max_recorded_lines};
};

// The engine's quality settings (its render system's).
QualitySettings& quality_settings(Engine& engine);

} // namespace engine
