/*
 * Turns the item list into one pass's draw list. Items are filtered and culled into entries,
 * sorted so that equal mesh, texture and culling sit together, then copied out as groups, each
 * naming a run in one instance array. A signature of the view and the drawn items is hashed along
 * the way. The working arrays are members, so one builder cannot run two builds at once.
 */
#include "platform/render/frame_builder.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// FNV-1a over the bytes of a value: the pass's signature.
void mix(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

// Mesh takes the high bits, so sorting by key orders by mesh, then texture, then culling. Mesh 3,
// texture 5 with culling gives 3 in the upper half and 5 * 2 + 1 = 11 in the lower.
std::uint64_t group_key(std::uint32_t mesh, std::uint32_t texture, bool cull) {
    // Handles are small counters: 31 bits each leave room for the culling bit.
    return (static_cast<std::uint64_t>(mesh & 0x7fffffffu) << 32) |
           (static_cast<std::uint64_t>(texture & 0x7fffffffu) << 1) | (cull ? 1u : 0u);
}

} // namespace

void FrameBuilder::build(const PassView& view, DrawList& out) {
    out.groups.clear();
    out.instances.clear();
    out.kept = 0;
    out.too_small = 0;
    std::uint64_t signature = 14695981039346656037ull;
    mix(signature, &view.view_proj, sizeof view.view_proj);

    const Frustum volume(view.view_proj);
    entries_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        // With the same limit, filters 1 and 2 split the items into two sets that do not overlap;
        // other values keep both.
        if (view.stamp_filter == 1 && it.stamp > view.stamp_limit) continue;
        if (view.stamp_filter == 2 && it.stamp <= view.stamp_limit) continue;
        if (!it.mesh || !volume.intersects(it.box)) continue;
        const vec3 d = it.box.centre - view.eye;
        const float distance = glm::dot(d, d);
        if (view.min_screen_size > 0.f && view.tan_half_fov > 0.f) {
            // The box's largest side against the height the view spans at its distance.
            const float size = 2.f * std::max({it.box.extent.x, it.box.extent.y, it.box.extent.z});
            const float span = 2.f * view.tan_half_fov * view.min_screen_size;
            // `distance` is already squared, so both sides are squared and no root is taken. With
            // tan_half_fov 0.5 and min_screen_size 0.01, span is 0.01; at 100 units away, boxes
            // under 1 unit are dropped.
            if (size * size < span * span * distance) {
                ++out.too_small;
                continue;
            }
        }
        const float far = it.coarse_beyond * view.lod_bias;
        // The chosen mesh goes into the key, so near and far copies of one object land in
        // different groups.
        const std::uint32_t mesh = it.coarse && distance > far * far ? it.coarse : it.mesh;
        entries_.push_back({group_key(mesh, it.texture, it.cull), distance, static_cast<std::uint32_t>(i), mesh});
    }
    out.kept = entries_.size();

    // Grouped, and nearest first within a group.
    if (view.front_to_back)
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.distance < b.distance;
        });
    else
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    scratch_groups_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (scratch_groups_.empty() || entries_[scratch_groups_.back().first].key != e.key) {
            const DrawItem& it = items_[e.item];
            scratch_groups_.push_back({e.mesh, it.texture, it.cull, i, 0, e.distance});
        }
        ++scratch_groups_.back().count;
    }
    // Groups nearest first; ties keep the key order, so a pass is the same every frame.
    order_.resize(scratch_groups_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    if (view.front_to_back)
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return scratch_groups_[a].nearest < scratch_groups_[b].nearest;
        });
    for (std::size_t g : order_) {
        DrawGroup group = scratch_groups_[g];
        const std::size_t from = group.first;
        // Until here `first` indexed the sorted entries; now it indexes the output. If a group of
        // 2 is drawn before a group of 3, the latter starts at 2.
        group.first = out.instances.size();
        for (std::size_t i = from; i < from + group.count; ++i) {
            const Entry& e = entries_[i];
            const DrawItem& it = items_[e.item];
            out.instances.push_back(it.instance);
            mix(signature, &e.key, sizeof e.key);
            mix(signature, &it.stamp, sizeof it.stamp);
            // Colour is hashed by itself, so a colour change shows even under an unchanged stamp.
            mix(signature, &it.instance.color, sizeof it.instance.color);
        }
        out.groups.push_back(group);
    }
    out.signature = signature;
}

} // namespace engine
