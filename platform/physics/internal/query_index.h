#pragma once
// QueryIndex: ray casts and capsule sweeps over the colliders a Bullet
// world's broad phase holds (the physics world's standalone colliders and
// bodies, each object's user pointer its entry; see body_mirror.h). A query
// walks only the broad phase's tree nodes along its way, then tests the
// shapes there: boxes, spheres and capsules exactly, hulls and meshes
// through Bullet's own test. Results are by entry: the collider, its object,
// its body.
#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/internal/body_mirror.h"

namespace engine::physics_internal {

class QueryIndex {
public:
    // `broadphase` is the world's, by its own type: the ray walk calls it directly.
    QueryIndex(btCollisionWorld& world, btDbvtBroadphase& broadphase) : world_(world), broadphase_(broadphase) {}

    // As PhysicsWorld's (physics_world.h); `direction` any length.
    bool raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance, const QueryFilter& f) const;
    bool capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance, RaycastHit& hit,
                      const QueryFilter& f) const;
    vec3 capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& f) const;

    // Whether the arguments make a ray raycast() answers: an origin and a
    // direction that are finite, a direction of some length, a distance above 0.
    static bool valid_ray(vec3 origin, vec3 direction, float max_distance);
    // Whether the filter lets a query see the collider (or the body: its kind alone).
    static bool accepts(const ColliderEntry& e, const QueryFilter& f);
    static bool accepts_proxy(const btBroadphaseProxy* proxy, const QueryFilter& f);
    // Whether a world point lies inside the collider's shape where Bullet has it.
    static bool inside(const ColliderEntry& e, const btVector3& p);
    static void fill_hit(RaycastHit& hit, const ColliderEntry& e, vec3 point, vec3 normal, float distance);

private:
    struct RayHit;
    struct RayQuery;
    static bool exact_shape(const btCollisionShape& s);
    static bool ray_bullet(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& t_world,
                           vec3 origin, vec3 d, float length, float& t, vec3& n);
    static btQuaternion capsule_rotation(vec3 axis);

    btCollisionWorld& world_;
    btDbvtBroadphase& broadphase_;
};

} // namespace engine::physics_internal
