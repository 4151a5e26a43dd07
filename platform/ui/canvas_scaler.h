#pragma once
// The canvas scaler: scenes lay their UI out for a reference screen
// (1280 x 720 unless the canvas says otherwise) and the window scales each
// root canvas with the screen's height, centring the layout across its
// width; a screen narrower than the layout is fitted by its width instead
// (centred upright). A phone-shaped or a 4K window thus shows the same layout. The fit
// is applied to the canvas objects themselves (scale and position), so hit
// testing sees exactly what is drawn. Headless runs apply it only once a
// screen size is set (UiSystem::set_screen_size, the scenario "screen"
// step); until then the screen is the reference screen there.
#include "platform/core/math.h"

namespace engine {

class UiSystem;

inline constexpr float reference_screen_width = 1280.f;
inline constexpr float reference_screen_height = 720.f;

struct CanvasFit {
    float scale = 1.f;
    vec2 offset{0.f}; // pixels from the bottom left of the screen to the layout's origin
};

// The fit of a `reference` layout (0 sides: the default reference) on a
// `screen` of pixels.
CanvasFit fit_canvas(vec2 screen, vec2 reference);

// Applies the fit to every active root canvas, and makes `screen` the UI's
// screen size (UiSystem::screen_size()).
void apply_canvas_scaler(UiSystem& ui, vec2 screen);

} // namespace engine
