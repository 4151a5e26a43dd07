#pragma once
// FrameBuilder: what one pass of a frame draws, worked out as plain data.
// The renderer lists every mesh it could draw once a frame (an item: the
// handles its GPU cache gave the mesh, the mesh's lighter stand-in and the
// texture, the world matrix and colour, the world box); for each pass (the
// sun's shadow map, each camera's view) build() keeps what the view volume
// holds, drops objects too small on screen to matter, picks the lighter
// stand-in far away, groups what shares a mesh, texture and face culling into
// one instanced draw, and orders the groups and the instances in each group
// front to back, so the depth test throws away hidden faces before they are
// shaded. No GL here: tests build passes headless.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/bounds.h"

namespace engine {

// Per-instance data as the mesh shaders read it.
struct DrawInstance {
    glm::mat4 model{1.f};
    vec4 color{1.f};
};

struct DrawItem {
    std::uint32_t mesh = 0;    // the GPU cache's handle
    std::uint32_t coarse = 0;  // the lighter stand-in's handle, 0: none
    std::uint32_t texture = 0;
    bool cull = false;         // back faces can be skipped
    DrawInstance instance;
    Aabb box;                  // world box
    float coarse_beyond = 0.f; // metres from the eye past which `coarse` is drawn, before the LOD bias
    std::uint64_t stamp = 0;   // the object's transform stamp (what moved since a cached pass)
};

// One instanced draw: `count` instances from `first` of the pass's instances.
struct DrawGroup {
    std::uint32_t mesh = 0;
    std::uint32_t texture = 0;
    bool cull = false;
    std::size_t first = 0;
    std::size_t count = 0;
    float nearest = 0.f; // squared distance of its nearest instance to the eye
    bool operator==(const DrawGroup&) const = default;
};

struct PassView {
    glm::mat4 view_proj{1.f}; // what the pass sees
    vec3 eye{0.f};            // distances (order, LOD, size on screen) are from here
    float lod_bias = 1.f;     // multiplies the distance where the lighter stand-ins start
    // Objects whose box spans less than this fraction of the view's height
    // are skipped (0 keeps everything); `tan_half_fov` turns distance into
    // view height for it.
    float min_screen_size = 0.f;
    float tan_half_fov = 0.f;
    // Which items may be drawn: 0 all; 1 only those whose stamp is at or
    // below `stamp_limit` (still for a while); 2 only those above it.
    int stamp_filter = 0;
    std::uint64_t stamp_limit = 0;
    // Nearest first; off: groups by mesh and texture, instances as listed.
    bool front_to_back = true;
};

struct DrawList {
    std::vector<DrawGroup> groups;       // nearest group first
    std::vector<DrawInstance> instances; // by group, nearest first within each
    std::size_t kept = 0;                // items drawn
    std::size_t too_small = 0;           // items in view but skipped as too small
    // Changes whenever what the pass draws may look different: another set
    // of items, a moved item, another view. Cached passes compare it.
    std::uint64_t signature = 0;
};

class FrameBuilder {
public:
    // The frame's items: clear and fill once a frame.
    std::vector<DrawItem>& items() { return items_; }
    const std::vector<DrawItem>& items() const { return items_; }

    // Fills `out` (cleared first) with what `view` draws. Allocates nothing
    // once the lists have grown to the scene's size.
    void build(const PassView& view, DrawList& out);

private:
    struct Entry {
        std::uint64_t key; // mesh, texture, culling
        float distance;    // squared, to the eye
        std::uint32_t item;
        std::uint32_t mesh;
    };
    std::vector<DrawItem> items_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> order_;
    std::vector<DrawGroup> scratch_groups_;
};

} // namespace engine
