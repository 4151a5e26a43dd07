#pragma once
// ShapeCache: the Bullet shape for a collider's world shape. A non-convex
// mesh's triangles (the level's floors and walls) are built into one tree
// that every collider using that mesh shares while any of them lives; an
// entry nobody uses any more is swept when the next mesh is built. A shape
// that a sync replaces is retired rather than freed, since a body's
// compound may point at it until the body is rebuilt in that same sync.
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"
#include "platform/physics/collider.h"

namespace engine {
struct Mesh;
}

namespace engine::physics_internal {

// What a collider's shape is built from, apart from its place: a change of
// it means a new shape.
struct ShapeKey {
    ColliderShapeKind kind = ColliderShapeKind::box;
    vec3 half{0.f};
    float radius = 0.f;
    float height = 0.f;
    int axis = 1;
    const Mesh* mesh = nullptr;
    vec3 scale{1.f};
    bool convex = false;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKey key_of(const ColliderShape& s, bool concave);
// Cubic metres; a mesh counts as its scaled bounds.
float volume_of(const ColliderShape& s);
// Every field of the two descriptions, bit for bit.
bool same_shape(const ColliderShape& a, const ColliderShape& b);

// Whether the points hold three that are not on one line (0.01 mm).
bool spans_a_plane(const btVector3* p, int n);

// A triangle mesh ready for Bullet, shared by every collider using the mesh.
struct MeshData {
    std::shared_ptr<const Mesh> mesh;
    std::vector<int> indices; // valid triangles only
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

// Null when the mesh has a vertex that is not a number or no valid triangle.
std::shared_ptr<MeshData> build_mesh_data(const std::shared_ptr<const Mesh>& mesh);

// Why make() gave no shape, when it is the mesh's fault.
enum class ShapeProblem { none, no_hull, no_triangles };

class ShapeCache {
public:
    // The shape for `s`: a mesh is its triangles when `concave`, else its
    // hull. Sizes below a millimetre are raised to it. A concave mesh's shared
    // triangles are handed out in `mesh` (reset otherwise), which the caller
    // keeps as long as the shape. Null when there is nothing to collide
    // with; `problem` then says whether the mesh was at fault.
    std::unique_ptr<btCollisionShape> make(const ColliderShape& s, bool concave, std::shared_ptr<MeshData>& mesh,
                                           ShapeProblem& problem);

    // Keeps `shape` until release_retired() (the end of the sync).
    void retire(std::unique_ptr<btCollisionShape> shape);
    void release_retired() { retired_.clear(); }
    std::size_t retired() const { return retired_.size(); }

    // Meshes with an entry, ones nobody uses any more included until swept.
    std::size_t cached_meshes() const { return meshes_.size(); }

private:
    std::unordered_map<const Mesh*, std::weak_ptr<MeshData>> meshes_;
    std::vector<std::unique_ptr<btCollisionShape>> retired_;
};

} // namespace engine::physics_internal
