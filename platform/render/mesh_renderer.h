#pragma once
// MeshRenderer: draws its object's mesh with a list of materials, one per
// sub-mesh. Renderers made from the same scene data or template share their
// materials; writing one through material() / materials() gives this
// renderer its own copy first, so the others keep theirs. Destroying the
// component (or disabling it) takes it out of the render list.
//
// Scene data: "mesh": "cube", "materials": ["bark", "leaves"] (material
// names; see material.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshRenderer : public Component {
public:
    // Fields, in scene order.
    AssetRef<Mesh> mesh;
    std::vector<AssetRef<Material>> materials_list; // scene key "materials"

    void on_enabled() override;
    void on_disabled() override;

    std::size_t material_count() const { return materials_list.size(); }
    // The materials as they stand, possibly shared with other renderers:
    // for reading. Unset entries are null.
    std::vector<const Material*> shared_materials() const;
    const Material* shared_material(std::size_t index = 0) const;
    // Replaces entry `index` with a shared material (no copy is made).
    void set_shared_material(std::size_t index, AssetRef<Material> m);

    // This renderer's own copy of entry `index`, made on first write.
    // Throws std::out_of_range past the end of the list (a hook's error,
    // logged by the engine). An unset entry becomes a "default" copy.
    Material& material(std::size_t index = 0);
    // Every entry as this renderer's own copy.
    std::vector<Material*> materials();
    // Shorthand for material(index).mainTexture = texture.
    void set_main_texture(std::size_t index, AssetRef<Texture> texture);
    // True when entry `index` is this renderer's own copy.
    bool owns_material(std::size_t index) const;

    // World-space box around the mesh as the object stands (empty without a
    // mesh): what culling tests. Worked out again only when the object's
    // transform stamp or the mesh changes, so still things cost nothing.
    const Aabb& world_bounds() const;

private:
    // The copies this renderer made; an entry is written in place only while
    // it is still one of these and nobody else holds it.
    std::vector<const Material*> own_;

    struct BoundsCache {
        const Mesh* mesh = nullptr;
        Aabb local;
        Aabb world;
        std::uint64_t stamp = 0;
        bool valid = false;
    };
    mutable BoundsCache bounds_;
};

} // namespace engine
