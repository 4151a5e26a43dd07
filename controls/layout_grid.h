#pragma once
// LayoutGrid: the grid shown behind the controls of a customisation panel,
// so the player can line them up. Put it on an object at the layout's
// centre, under the panel and before the controls (drawn underneath them).
// Its lines are thin images made as children of its object, laid on the
// layout's own spacing (so they scale with the canvas) and reaching to every
// edge of the screen, whatever its shape; they are laid out again when the
// screen or the canvas changes. They never catch the pointer.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace controls {

class LayoutGrid : public engine::Component {
public:
    // Fields, in scene order.
    float spacing = 40.f;   // layout pixels between lines (at least 8)
    float lineWidth = 2.f;  // layout pixels
    engine::vec4 color{1.f, 1.f, 1.f, 0.12f};

    void on_enabled() override;
    void on_frame() override;

    // The lines laid out now (for tests): vertical ones first.
    std::size_t line_count() const { return used_; }

private:
    void lay_out();
    engine::GameObject& line(std::size_t i);

    std::vector<engine::Ref<engine::GameObject>> lines_;
    std::size_t used_ = 0;
    // What the lines were laid out for.
    engine::vec2 screen_{0.f};
    engine::vec3 centre_{0.f};
    float scale_ = 0.f;
};

// Where the grid's lines go along one axis of `screen_side` pixels: every
// `step` pixels (> 0) through `centre`, from the first at or after 0 to the
// last at or before `screen_side`. Appends them to `out`.
void grid_lines(float centre, float step, float screen_side, std::vector<float>& out);

} // namespace controls
