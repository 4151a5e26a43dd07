#pragma once
// RenderStats: what the drawing backend did in its last frame, summed over
// its cameras. Benchmarks and tests read it; the game never does.
namespace engine {

struct RenderStats {
    int renderers = 0;      // enabled mesh renderers with a mesh
    int drawn = 0;          // of those, inside a camera's view volume (per camera)
    int shadow_casters = 0; // inside the sun's shadow box (per camera)
    int draw_calls = 0;     // instanced mesh draws, shadow passes included
    float prepare_ms = 0.f; // our own CPU time gathering, culling and grouping
};

} // namespace engine
