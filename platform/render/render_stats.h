#pragma once
// RenderStats: what the drawing backend did in its last frame, summed over
// its cameras. Benchmarks and tests read it; the game never does.
namespace engine {

struct RenderStats {
    int renderers = 0;      // enabled mesh renderers with a mesh
    int drawn = 0;          // of those, inside a camera's view volume (per camera)
    int too_small = 0;      // in view but too small on screen to draw (per camera)
    int shadow_casters = 0; // inside the sun's shadow box (per camera)
    int draw_calls = 0;     // instanced mesh draws, shadow passes included (a kept shadow map draws none)
    int gpu_meshes = 0;     // meshes and textures held on the GPU after the frame
    int gpu_textures = 0;
    float prepare_ms = 0.f; // our own CPU time gathering, culling and grouping
    float shadow_ms = 0.f;  // CPU time submitting the shadow map (0 when it was kept)
};

} // namespace engine
