#pragma once
// LayoutGrid: the grid shown behind the controls of a customisation panel,
// so the player can line them up. Put it on an object at the layout's
// centre, under the panel and before the controls (drawn underneath them).
// Its lines are thin images made as children of its object, laid on the
// layout's own spacing (so they scale with the canvas) and reaching to every
// edge of the screen, whatever its shape; they are laid out again when the
// screen or the canvas changes. They never catch the pointer.
//
// Snapping, off unless the player turns it on (ToggleSnap, kept under the
// integer key "LayoutSnap" = 1): a control dragged in the same panel has its
// centre put on the nearest crossing of the grid, so that is the place saved.
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {
class Text;
}

namespace controls {

inline constexpr std::string_view layout_snap_key = "LayoutSnap";

class LayoutGrid : public engine::Component {
public:
    // Fields, in scene order.
    float spacing = 40.f;   // layout pixels between lines (at least 8)
    float lineWidth = 2.f;  // layout pixels
    engine::vec4 color{1.f, 1.f, 1.f, 0.12f};
    engine::Ref<engine::Text> snapLabel; // shows "SNAP: ON" / "SNAP: OFF" (optional)

    void on_enabled() override;
    void on_frame() override;

    // Turns snapping on or off and keeps the choice.
    void ToggleSnap();
    bool snapping() const;
    // `p` (screen pixels) on the nearest crossing when snapping, else as it is.
    engine::vec2 snapped(engine::vec2 p) const;

    // The lines laid out now (for tests): vertical ones first.
    std::size_t line_count() const { return used_; }

private:
    void lay_out();
    void show_snap();
    engine::GameObject& line(std::size_t i);

    std::vector<engine::Ref<engine::GameObject>> lines_;
    std::size_t used_ = 0;
    // What the lines were laid out for.
    engine::vec2 screen_{0.f};
    engine::vec3 centre_{0.f};
    float scale_ = 0.f;
    float step_ = 0.f; // on screen, pixels
};

// Where the grid's lines go along one axis of `screen_side` pixels: every
// `step` pixels (> 0) through `centre`, from the first at or after 0 to the
// last at or before `screen_side`. Appends them to `out`.
void grid_lines(float centre, float step, float screen_side, std::vector<float>& out);

// The crossing nearest to `p` of a grid through `centre` every `step` pixels
// (> 0; otherwise `p`).
engine::vec2 snap_to_grid(engine::vec2 p, engine::vec2 centre, float step);

} // namespace controls
