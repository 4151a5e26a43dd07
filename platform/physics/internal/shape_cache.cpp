/*
 * Turns collider descriptions into Bullet shapes, and also into lookup keys and approximate
 * volumes. Simple shapes and convex hulls are built afresh by each make call. Concave meshes share
 * one unscaled triangle tree per mesh, found through weak pointers and wrapped in a scaled shape
 * for each collider. That wrapper merely points at the tree, so whoever takes the shape must hold
 * the returned MeshData for as long as the shape lives.
 */
#include "platform/physics/internal/shape_cache.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/physics/internal/bullet_common.h"
#include "platform/render/mesh.h"

namespace engine::physics_internal {

// Sets just the fields that matter for the kind, so a leftover radius on a box cannot make two
// equal boxes differ. The pose is left out, and a mesh is identified by its address.
ShapeKey key_of(const ColliderShape& s, bool concave) {
    ShapeKey k;
    k.kind = s.kind;
    switch (s.kind) {
    case ColliderShapeKind::box: k.half = s.half_extents; break;
    case ColliderShapeKind::sphere: k.radius = s.radius; break;
    case ColliderShapeKind::capsule:
        k.radius = s.radius;
        k.height = s.height;
        k.axis = s.axis;
        break;
    case ColliderShapeKind::mesh:
        k.mesh = s.mesh.get();
        k.scale = glm::abs(s.scale);
        // Follows the concave argument rather than s.convex, matching the choice make acts on.
        k.convex = !concave;
        break;
    }
    return k;
}

float volume_of(const ColliderShape& s) {
    constexpr float pi = 3.14159265f;
    switch (s.kind) {
    case ColliderShapeKind::box: return 8.f * s.half_extents.x * s.half_extents.y * s.half_extents.z;
    case ColliderShapeKind::sphere: return 4.f / 3.f * pi * s.radius * s.radius * s.radius;
    case ColliderShapeKind::capsule:
        // height is the total, so the straight part is what remains after both caps. Radius 0.5
        // and height 2 give 0.785 + 0.524, about 1.309; a height below the diameter counts as a
        // sphere.
        return pi * s.radius * s.radius * std::max(0.f, s.height - 2.f * s.radius) +
               4.f / 3.f * pi * s.radius * s.radius * s.radius;
    case ColliderShapeKind::mesh: {
        if (!s.mesh) return 0.f;
        // A mesh is measured by its scaled bounding box, which is at least as large as the volume
        // it encloses.
        const vec3 e = (s.mesh->bounds_max() - s.mesh->bounds_min()) * glm::abs(s.scale);
        return e.x * e.y * e.z;
    }
    }
    return 0.f;
}

// Compares exactly, with no tolerance, and includes the pose, which key_of leaves out. Meshes
// compare by pointer, so one edited in place still counts as the same.
bool same_shape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.position == b.position && a.rotation == b.rotation &&
           a.half_extents == b.half_extents && a.radius == b.radius && a.height == b.height && a.axis == b.axis &&
           a.mesh == b.mesh && a.scale == b.scale && a.convex == b.convex;
}

// Tells whether some three points are off one line. (0,0,0), (1,0,0) and (2,0,0) fail; adding
// (0,1,0) passes.
bool spans_a_plane(const btVector3* p, int n) {
    constexpr float tolerance = 1e-5f;
    if (n < 3) return false;
    int far = 0;
    // The farthest point from p[0] gives the steadiest direction for the line. If all points
    // coincide the axis has no length and is rejected before it is normalised.
    for (int i = 1; i < n; ++i)
        if (p[i].distance2(p[0]) > p[far].distance2(p[0])) far = i;
    const btVector3 axis = p[far] - p[0];
    if (axis.length() <= tolerance) return false;
    const btVector3 u = axis.normalized();
    for (int i = 1; i < n; ++i) {
        const btVector3 off = p[i] - p[0];
        // Removing the part along the line leaves the point's distance from it.
        if ((off - u * off.dot(u)).length() > tolerance) return true;
    }
    return false;
}

// One non-finite vertex refuses the whole mesh, while triangles with an index out of range are
// merely dropped. The result holds the Mesh because Bullet's arrays point straight into its
// vertices.
std::shared_ptr<MeshData> build_mesh_data(const std::shared_ptr<const Mesh>& mesh) {
    auto d = std::make_shared<MeshData>();
    d->mesh = mesh;
    const auto n = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const vec3& v : mesh->vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return nullptr;
    // An incomplete triangle at the end is ignored: seven indices give two triangles.
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        d->indices.insert(d->indices.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    }
    if (d->indices.empty()) return nullptr;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(d->indices.size() / 3);
    // The pointer is taken after the last insert, since growing the vector could move its storage.
    // The indices must not change from here on.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(n);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
    part.m_vertexStride = sizeof(vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    d->arrays = std::make_unique<btTriangleIndexVertexArray>();
    d->arrays->addIndexedMesh(part, PHY_INTEGER);
    d->bvh = std::make_unique<btBvhTriangleMeshShape>(d->arrays.get(), true);
    return d;
}

// A null result with problem left at none means the mesh was absent or had no vertices; the other
// mesh failures set a reason.
std::unique_ptr<btCollisionShape> ShapeCache::make(const ColliderShape& s, bool concave,
                                                   std::shared_ptr<MeshData>& mesh, ShapeProblem& problem) {
    mesh.reset();
    problem = ShapeProblem::none;
    switch (s.kind) {
    case ColliderShapeKind::box: {
        const vec3 h = glm::max(s.half_extents, vec3(1e-3f));
        // The margin is a fifth of the smallest half extent, capped: 0.05 gives 0.01, and from 0.2
        // upwards it stays 0.04.
        auto box = std::make_unique<btBoxShape>(bt(h));
        // The default margin would round off (or swallow) small boxes.
        box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
        return box;
    }
    case ColliderShapeKind::sphere: return std::make_unique<btSphereShape>(std::max(s.radius, 1e-3f));
    case ColliderShapeKind::capsule: {
        const float r = std::max(s.radius, 1e-3f);
        // Bullet's capsule height excludes the caps: a total of 2 with radius 0.5 becomes 1.
        const float h = std::max(0.f, s.height - 2.f * r);
        if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
        if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
        return std::make_unique<btCapsuleShape>(r, h);
    }
    case ColliderShapeKind::mesh: {
        if (!s.mesh || s.mesh->vertices.empty()) return nullptr;
        if (!concave) {
            auto hull = std::make_unique<btConvexHullShape>();
            const vec3 scale = glm::abs(s.scale);
            // Non-finite vertices are skipped here, whereas build_mesh_data refuses the mesh. The
            // scale is baked into the points, and passing false puts off the bounds update until
            // all are added.
            for (const vec3& v : s.mesh->vertices)
                if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                    hull->addPoint(bt(v * scale), false);
            if (!spans_a_plane(hull->getUnscaledPoints(), hull->getNumPoints())) {
                // Fewer than three points off one line build no faces: Bullet's
                // features would be read uninitialised, and so would ours.
                problem = ShapeProblem::no_hull;
                return nullptr;
            }
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            hull->setMargin(0.01f);
            // Comes after the points have been reduced to the hull's own, so the faces match them.
            // QueryIndex::inside relies on these faces.
            hull->initializePolyhedralFeatures();
            return hull;
        }
        std::shared_ptr<MeshData> data;
        // A live entry holds its Mesh, so the address used as key cannot be reused meanwhile. Once
        // the last holder lets go, lock gives null and the tree is built again.
        if (auto it = meshes_.find(s.mesh.get()); it != meshes_.end()) data = it->second.lock();
        if (!data) {
            // Clearing expired entries before each build keeps the map from growing as meshes come
            // and go.
            std::erase_if(meshes_, [](const auto& kv) { return kv.second.expired(); });
            data = build_mesh_data(s.mesh);
            if (!data) {
                problem = ShapeProblem::no_triangles;
                return nullptr;
            }
            meshes_[s.mesh.get()] = data;
        }
        mesh = data;
        return std::make_unique<btScaledBvhTriangleMeshShape>(data->bvh.get(), bt(glm::abs(s.scale)));
    }
    }
    return nullptr;
}

// Takes ownership and keeps the shape alive in retired_ instead of destroying it at once; null is
// ignored.
void ShapeCache::retire(std::unique_ptr<btCollisionShape> shape) {
    if (shape) retired_.push_back(std::move(shape));
}

} // namespace engine::physics_internal
