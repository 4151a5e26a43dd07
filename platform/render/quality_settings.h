#pragma once
// Graphics quality levels, by index from 0 (lowest) to 5. Each level selects
// a row of the table in quality_settings.cpp; the drawing backend reads the
// current row. The level lives for the run of the program (per engine) and
// is never saved: whoever wants it kept stores it.
#include <array>
#include <string>

namespace engine {

class Log;

struct QualityLevel {
    const char* name;
    float shadow_distance;   // metres; 0 = no shadows
    int shadow_resolution;   // shadow map edge, pixels
    int texture_mip_bias;    // mip levels dropped from every texture (0 = full size)
    int anti_aliasing;       // samples per pixel (0 = off)
    int pixel_light_count;   // lights lit per pixel, the rest per vertex
    float lod_bias;          // multiplies level-of-detail switch distances
    bool soft_particles;
    float resolution_scale;  // 3D view drawn at this fraction of the screen's pixels, then scaled up
    bool soft_shadows;       // four taps of the shadow map per pixel instead of one
    float small_object_cull; // objects spanning less than this fraction of the view's height are not drawn
    int max_view_pixels;     // the 3D view is drawn at no more pixels than this (a dense phone screen); 0: no cap
};

// The fraction of a `width` x `height` screen (per side) the 3D view is
// drawn at: the level's resolution scale, lowered further where that would
// still be more pixels than the level's cap (with `cap` on).
float view_scale(const QualityLevel& level, int width, int height, bool cap = true);

// The shadow map's edge for a 3D view `view_height` pixels tall: the level's
// map, or a smaller power of two where the view could not show its detail
// (about one and a half map texels per pixel of height, at least 256).
int shadow_map_edge(const QualityLevel& level, int view_height);

class QualitySettings {
public:
    static constexpr int level_count = 6;
    static constexpr int default_level = 3; // "High"

    explicit QualitySettings(Log& log) : log_(log) {}

    static const std::array<QualityLevel, level_count>& table();
    static const char* level_name(int index); // "" out of range

    int level() const { return level_; }
    const QualityLevel& current() const { return table()[static_cast<std::size_t>(level_)]; }

    // Sets the level, clamped to [0, 5] (an index out of range is logged).
    // `apply_expensive_changes` lets the backend redo costly state (render
    // targets for anti-aliasing) now instead of at its next convenient moment.
    // Returns the level now in effect.
    int set_level(int index, bool apply_expensive_changes = true);

    // True once set_level() was called: the player (or the game) chose a level.
    bool chosen() const { return chosen_; }
    // The level a measurement of the device found (clamped to [0, 5]); does
    // nothing once a level was chosen, which always wins.
    void set_measured_level(int index);

    // How many times a level change asked for expensive changes at once;
    // the backend (or a test) reads it.
    int expensive_applies() const { return expensive_applies_; }

private:
    Log& log_;
    int level_ = default_level;
    int expensive_applies_ = 0;
    bool chosen_ = false;
};

} // namespace engine
