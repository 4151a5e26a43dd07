/*
 * Registers an enabled mesh renderer with the render system, hands out its materials for reading
 * or writing, and keeps its world-space box. Reading gives the list as it stands, while writing
 * goes through material(), which first swaps a shared entry for a private copy and remembers that
 * copy in own_. The box is cached against the mesh pointer and the object's transform stamp, so
 * asking again for an unmoved object is cheap.
 */
#include "platform/render/mesh_renderer.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/render/render_system.h"

namespace engine {

void MeshRenderer::on_enabled() {
    if (auto* s = engine().system<RenderSystem>()) s->add(*this);
}

void MeshRenderer::on_disabled() {
    if (auto* s = engine().system<RenderSystem>()) s->remove(*this);
}

std::vector<const Material*> MeshRenderer::shared_materials() const {
    std::vector<const Material*> out;
    out.reserve(materials_list.size());
    for (const auto& m : materials_list) out.push_back(m.get());
    return out;
}

const Material* MeshRenderer::shared_material(std::size_t index) const {
    return index < materials_list.size() ? materials_list[index].get() : nullptr;
}

void MeshRenderer::set_shared_material(std::size_t index, AssetRef<Material> m) {
    // Writing past the end grows the list: index 3 on a one-entry list makes four entries, with 1
    // and 2 left unset.
    if (index >= materials_list.size()) materials_list.resize(index + 1);
    materials_list[index] = std::move(m);
}

bool MeshRenderer::owns_material(std::size_t index) const {
    if (index >= materials_list.size()) return false;
    const auto& slot = materials_list[index];
    // Both tests matter. A count of one alone could be a shared asset whose other holders are
    // gone, and being in own_ alone could be a copy since handed to another renderer as well;
    // either way the next write makes a fresh copy.
    return slot.asset && slot.asset.use_count() == 1 &&
           std::find(own_.begin(), own_.end(), slot.get()) != own_.end();
}

Material& MeshRenderer::material(std::size_t index) {
    if (index >= materials_list.size())
        throw std::out_of_range(fmt::format("material {} of a renderer with {}", index, materials_list.size()));
    auto& slot = materials_list[index];
    if (!owns_material(index)) {
        std::shared_ptr<Material> copy;
        if (slot.asset) {
            copy = std::make_shared<Material>(*slot.asset);
        } else {
            std::string error;
            AssetRef<Material> d = engine().assets().get<Material>("default", error);
            copy = d ? std::make_shared<Material>(*d.asset) : std::make_shared<Material>();
        }
        // Copies that are no longer held anywhere drop out of the list.
        std::erase_if(own_, [&](const Material* m) {
            return std::none_of(materials_list.begin(), materials_list.end(),
                                [&](const AssetRef<Material>& r) { return r.get() == m; });
        });
        // Added only after the sweep above: no slot holds the copy yet, so the sweep would drop it
        // again.
        own_.push_back(copy.get());
        slot.asset = copy;
    }
    // Created non-const just above; the const is only the shared view's.
    return const_cast<Material&>(*slot.asset);
}

std::vector<Material*> MeshRenderer::materials() {
    std::vector<Material*> out;
    out.reserve(materials_list.size());
    for (std::size_t i = 0; i < materials_list.size(); ++i) out.push_back(&material(i));
    return out;
}

void MeshRenderer::set_main_texture(std::size_t index, AssetRef<Texture> texture) {
    material(index).mainTexture = std::move(texture);
}

const Aabb& MeshRenderer::world_bounds() const {
    BoundsCache& c = bounds_;
    const Mesh* m = mesh.get();
    const std::uint64_t stamp = game_object().transform_stamp();
    if (c.valid && c.mesh == m && c.stamp == stamp) return c.world;
    // A move alone keeps the local box and only transforms it again; the mesh is asked for its
    // extent only when the mesh pointer differs.
    if (!c.valid || c.mesh != m)
        c.local = m && !m->vertices.empty() ? Aabb::from_min_max(m->bounds_min(), m->bounds_max()) : Aabb{};
    c.mesh = m;
    c.stamp = stamp;
    c.valid = true;
    c.world = transform_box(c.local, game_object().local_to_world());
    return c.world;
}

ENGINE_COMPONENT(MeshRenderer, "MeshRenderer") {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("materials", &MeshRenderer::materials_list);
}

} // namespace engine
