/*
 * Draws a grid of thin image lines across the screen, centred on the grid object, and rounds
 * dragged points to its crossings while snapping is on. lay_out() measures the screen and the
 * object and stores the centre and step that snapped() later uses, so drawing and snapping agree.
 * on_frame() compares those stored measurements with the present ones and lays out again when they
 * differ. The snap choice lives in the preference store, not in a field.
 */
#include "controls/layout_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace controls {

// Appends to `out` without clearing it. The first line is the centre brought back by whole steps
// to the near edge: centre 100, step 40 and side 180 give 20, 60, 100, 140, 180.
void grid_lines(float centre, float step, float screen_side, std::vector<float>& out) {
    if (!(step > 0.f) || !(screen_side > 0.f) || !std::isfinite(centre)) return;
    const float first = centre - std::floor(centre / step) * step;
    // By index, so the last line on the far edge is not lost to rounding.
    for (int i = 0;; ++i) {
        const float at = first + static_cast<float>(i) * step;
        if (at > screen_side + 0.01f) break;
        out.push_back(at);
    }
}

engine::vec2 snap_to_grid(engine::vec2 p, engine::vec2 centre, float step) {
    if (!(step > 0.f)) return p;
    return centre + glm::round((p - centre) / step) * step;
}

void LayoutGrid::on_enabled() {
    lay_out();
    show_snap();
}

bool LayoutGrid::snapping() const { return prefs().get_int(layout_snap_key) == 1; }

void LayoutGrid::ToggleSnap() {
    prefs().set_int(layout_snap_key, snapping() ? 0 : 1);
    show_snap();
}

void LayoutGrid::show_snap() {
    if (engine::Text* t = snapLabel.get()) t->text = snapping() ? "SNAP: ON" : "SNAP: OFF";
}

engine::vec2 LayoutGrid::snapped(engine::vec2 p) const {
    return snapping() ? snap_to_grid(p, engine::vec2(centre_), step_) : p;
}

void LayoutGrid::on_frame() {
    const auto* ui = engine().system<engine::UiSystem>();
    const engine::vec2 screen = ui ? ui->screen_size() : engine::vec2(0.f);
    if (screen != screen_ || game_object().position() != centre_ || game_object().lossy_scale().x != scale_) lay_out();
}

// Lines are made on demand and reused; an empty slot is filled again in place. `i` may be at most
// lines_.size(), since a new line is appended at the end.
engine::GameObject& LayoutGrid::line(std::size_t i) {
    if (i < lines_.size() && lines_[i]) return *lines_[i];
    engine::GameObject& o = engine().create_object(fmt::format("Line {}", i + 1), &game_object());
    o.add_component<engine::RectTransform>();
    // The lines must not take the pointer from the controls dragged over them.
    o.add_component<engine::Image>()->raycastTarget = false;
    if (i < lines_.size()) lines_[i] = &o;
    else lines_.emplace_back(&o);
    return o;
}

void LayoutGrid::lay_out() {
    const auto* ui = engine().system<engine::UiSystem>();
    screen_ = ui ? ui->screen_size() : engine::vec2(0.f);
    centre_ = game_object().position();
    scale_ = game_object().lossy_scale().x;
    const float scale = scale_ > 0.f ? scale_ : 1.f;
    // On screen, in pixels; the lines' own sizes are in layout pixels.
    const float step = std::max(spacing, 8.f) * scale;
    step_ = step;
    std::vector<float> xs, ys;
    grid_lines(centre_.x, step, screen_.x, xs);
    grid_lines(centre_.y, step, screen_.y, ys);
    used_ = 0;
    auto place = [&](engine::vec3 at, float w, float h) {
        engine::GameObject& o = line(used_++);
        o.set_active(true);
        o.set_position(at);
        auto* r = o.get_component<engine::RectTransform>();
        r->width = w;
        r->height = h;
        if (auto* img = o.get_component<engine::Image>()) img->color = color;
    };
    // Never thinner than one screen pixel: at scale 0.5 a width of 1 becomes 2 layout pixels.
    const float thick = std::max(lineWidth, 1.f / scale);
    for (float x : xs) place({x, screen_.y * 0.5f, centre_.z}, thick, screen_.y / scale);
    for (float y : ys) place({screen_.x * 0.5f, y, centre_.z}, screen_.x / scale, thick);
    // Surplus lines from a denser layout are hidden, not destroyed, ready for the next one.
    for (std::size_t i = used_; i < lines_.size(); ++i)
        if (lines_[i]) lines_[i]->set_active(false);
}

ENGINE_COMPONENT(LayoutGrid, "LayoutGrid") {
    t.field("spacing", &LayoutGrid::spacing);
    t.field("lineWidth", &LayoutGrid::lineWidth);
    t.field("color", &LayoutGrid::color);
    t.field("snapLabel", &LayoutGrid::snapLabel);
    t.operation("ToggleSnap", &LayoutGrid::ToggleSnap);
}

} // namespace controls
