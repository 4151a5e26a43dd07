/*
 * Keeps the lists of what can be drawn, hands each render phase to the backend, and settles the
 * starting quality level. Components add and remove themselves, and render() samples the lists,
 * main camera and quality, draws, then records a line if that sample changed. Separately,
 * start_auto_quality() either restores a stored level or starts a measurement, which
 * note_frame_time() feeds until it has a result or a level is chosen.
 */
#include "platform/render/render_system.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/recorders.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_backend.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sky.h"
#include "platform/render/text_mesh.h"

namespace engine {

namespace {
template <class T>
void add_once(std::vector<T*>& v, T& item) {
    if (std::find(v.begin(), v.end(), &item) == v.end()) v.push_back(&item);
}
template <class T>
void remove_from(std::vector<T*>& v, T& item) {
    // Erasing keeps the order of the rest, so when the first light goes, the next one in the list
    // becomes main_light().
    std::erase(v, &item);
}
} // namespace

RenderSystem::RenderSystem(Engine& engine) : engine_(engine), quality_(engine.log()) {}

void RenderSystem::add(MeshRenderer& r) { add_once(renderers_, r); }
void RenderSystem::remove(MeshRenderer& r) { remove_from(renderers_, r); }
void RenderSystem::add(Camera& c) { add_once(cameras_, c); }
void RenderSystem::remove(Camera& c) { remove_from(cameras_, c); }
void RenderSystem::add(TextMesh& t) { add_once(texts_, t); }
void RenderSystem::remove(TextMesh& t) { remove_from(texts_, t); }
void RenderSystem::add(Light& l) { add_once(lights_, l); }
void RenderSystem::remove(Light& l) { remove_from(lights_, l); }
void RenderSystem::add(Sky& s) { add_once(skies_, s); }
void RenderSystem::remove(Sky& s) { remove_from(skies_, s); }

bool RenderSystem::save_screenshot(const std::filesystem::path& file, std::string& error) {
    if (!backend_) {
        error = "screenshots need the window; this run is headless";
        return false;
    }
    return backend_->save_screenshot(file, error);
}

std::vector<Camera*> RenderSystem::cameras_by_depth() const {
    std::vector<Camera*> out;
    cameras_by_depth(out);
    return out;
}

void RenderSystem::cameras_by_depth(std::vector<Camera*>& out) const {
    // Only a strictly lower depth moves forward below, so ties keep list order: cameras A, B, C
    // with depths 1, 0, 0 come out as B, C, A.
    out.assign(cameras_.begin(), cameras_.end());
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

void RenderSystem::render() {
    Summary s;
    s.renderers = renderers_.size();
    s.texts = texts_.size();
    s.camera = Camera::main(engine_);
    if (s.camera) {
        s.fov = s.camera->fieldOfView;
        s.far = s.camera->farClipPlane;
    }
    s.quality = quality_.level();
    if (backend_) backend_->draw();
    // Tested after drawing, so an unchanged frame is still drawn but adds no line. The camera is
    // compared by pointer, fov and far, so renaming it alone records nothing.
    if (recorded_once_ && s == last_) return;
    recorded_once_ = true;
    last_ = s;
    // Formatted straight into the recorder's kept buffer: a frame that
    // records allocates nothing once the lines are warm.
    if (s.camera)
        lines_.add_format("frame {}: {} renderers, {} texts, camera {} fov {:g} far {:g}, quality {}",
                          engine_.time().frame_count(), s.renderers, s.texts, s.camera->game_object().name(), s.fov,
                          s.far, QualitySettings::level_name(s.quality));
    else
        lines_.add_format("frame {}: {} renderers, {} texts, no camera, quality {}", engine_.time().frame_count(),
                          s.renderers, s.texts, QualitySettings::level_name(s.quality));
}

void RenderSystem::start_auto_quality() {
    PreferenceStore& prefs = engine_.prefs();
    if (quality_.chosen()) return;
    // The type is tested before reading, so a value of another type can be told from a missing
    // key: the first is warned about, the second goes quietly to measuring.
    if (prefs.type_of(measured_quality_key) == PreferenceStore::ValueType::integer) {
        const int level = prefs.get_int(measured_quality_key);
        if (level >= 0 && level < QualitySettings::level_count) {
            quality_.set_measured_level(level);
            return;
        }
        engine_.log().warning(fmt::format("preference {} holds {}, not a quality level (0 to {}); measuring again",
                                          measured_quality_key, level, QualitySettings::level_count - 1));
    } else if (prefs.has_key(measured_quality_key)) {
        engine_.log().warning(
            fmt::format("preference {} is not a whole number; measuring again", measured_quality_key));
    }
    auto_quality_.emplace(quality_.level());
}

void RenderSystem::note_frame_time(float ms) {
    if (!auto_quality_) return;
    if (quality_.chosen()) {
        // The player picked a level while we measured: theirs stands.
        auto_quality_.reset();
        return;
    }
    if (!auto_quality_->add_frame(ms)) return;
    // Both levels are read before anything changes: after set_measured_level() the log line could
    // no longer name the old level, and the reset below discards picked().
    const int from = quality_.level(), to = auto_quality_->picked();
    engine_.log().info(fmt::format("quality: frames took a median {:.1f} ms at level {} \"{}\"; {} {} \"{}\"",
                                   auto_quality_->median_ms(), from, QualitySettings::level_name(from),
                                   to == from ? "staying at" : "starting at", to, QualitySettings::level_name(to)));
    quality_.set_measured_level(to);
    // Stored even when the level stays the same, so a later run can restore it instead of
    // measuring again.
    engine_.prefs().set_int(measured_quality_key, to);
    auto_quality_.reset();
}

// Only for an engine that has a render system: the result refers into that system and lives no
// longer than it does.
QualitySettings& quality_settings(Engine& engine) { return engine.system<RenderSystem>()->quality(); }

ENGINE_SYSTEM(RenderSystem, 90);

namespace {
// Initialising this constant is what registers the recorder. The system is looked up at each call,
// so an engine without one yields an empty list.
const bool render_recorder_registered = register_recorder("render", [](Engine& e) {
    auto* s = e.system<RenderSystem>();
    return s ? s->recorded() : std::vector<std::string>{};
});
} // namespace

} // namespace engine
