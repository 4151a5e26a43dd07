/*
 * Answers ray casts, capsule sweeps and capsule push-outs against the objects of a Bullet world. A
 * ray is clipped to the broad phase's bounds, walked through its tree and tested against one
 * collider shape after another, the nearest hit winning. Sweeps and push-outs go through Bullet's
 * world calls, with callbacks that turn Bullet's object and child index back into a collider
 * entry. Filtering has two stages: accepts_proxy rejects whole objects early, then accepts judges
 * the single collider, which a body needs because its colliders can differ in layer and trigger
 * flag. Nothing is kept between queries; the working state lives in a callback on the stack.
 */
#include "platform/physics/internal/query_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/game_object.h"
#include "platform/physics/internal/bullet_common.h"
#include "platform/physics/internal/ray_shapes.h"
#include "platform/physics/rigidbody.h"

namespace engine::physics_internal {

// A collider must pass the ignore, trigger and layer checks first; then one kind flag decides. A
// trigger let in by hit_triggers still needs its layer and kind allowed.
bool QueryIndex::accepts(const ColliderEntry& e, const QueryFilter& f) {
    if (f.ignore && e.collider == f.ignore) return false;
    if (e.trigger && !f.hit_triggers) return false;
    // The range check comes before the shift because shifting by a negative or too large count is
    // undefined. Layer 3 with mask 8 passes, since 8 >> 3 is 1.
    const int layer = e.collider->game_object().layer();
    if (layer < 0 || layer > 31 || !((f.layer_mask >> layer) & 1u)) return false;
    // The order matters: a character is judged by hit_characters even when it has an owner, and a
    // collider with neither counts as static.
    if (e.character) return f.hit_characters;
    if (e.owner) return e.owner->kinematic ? f.hit_kinematic : f.hit_dynamic;
    return f.hit_static;
}

// For a body this looks at the kinematic flag alone, so a caller must still run accepts on the
// collider that was hit. Objects that carry no entry are refused.
bool QueryIndex::accepts_proxy(const btBroadphaseProxy* proxy, const QueryFilter& f) {
    const Proxy* p = proxy_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!p) return false;
    if (!p->is_body) return accepts(*static_cast<const ColliderEntry*>(p), f);
    const auto* b = static_cast<const BodyEntry*>(p);
    return b->kinematic ? f.hit_kinematic : f.hit_dynamic;
}

// Moves the world point into the shape's own frame and tests it there. The transforms hold
// rotation and translation without scale, so lengths stay true.
bool QueryIndex::inside(const ColliderEntry& e, const btVector3& p) {
    if (!e.shape) return false;
    btTransform t;
    // A collider in a body's compound takes its pose from the body, with child_local applied
    // inside it. One that is neither a member nor in the world has no pose to test, so it contains
    // nothing.
    if (e.member)
        t = e.member->body->getWorldTransform() * e.child_local;
    else if (e.in_world)
        t = e.object->getWorldTransform();
    else
        return false;
    const btVector3 l = t.invXform(p);
    const btCollisionShape* s = e.shape.get();
    switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        return inside_box(gl(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin()), gl(l));
    case SPHERE_SHAPE_PROXYTYPE: return inside_sphere(static_cast<const btSphereShape*>(s)->getRadius(), gl(l));
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* c = static_cast<const btCapsuleShape*>(s);
        return inside_capsule(c->getRadius(), c->getHalfHeight(), c->getUpAxis(), gl(l));
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE: {
        // The faces exist once the hull's polyhedral features have been initialised, as
        // ShapeCache::make does; without them the hull is treated as containing nothing.
        const btConvexPolyhedron* poly = static_cast<const btConvexHullShape*>(s)->getConvexPolyhedron();
        if (!poly || poly->m_faces.size() == 0) return false;
        for (int i = 0; i < poly->m_faces.size(); ++i) {
            const btFace& f = poly->m_faces[i];
            // Face normals point outward, so a positive value is outside. For a face at x = 1 the
            // plane is (1, 0, 0, -1): x = 1.2 gives 0.2 and fails, x = 0.5 gives -0.5 and goes on
            // to the next face.
            if (f.m_plane[0] * l.x() + f.m_plane[1] * l.y() + f.m_plane[2] * l.z() + f.m_plane[3] > 1e-5f) return false;
        }
        return true;
    }
    default: return false; // meshes: only their outward faces are seen
    }
}

// A collider without an owner reports a null rigidbody, and body_object then falls back to the
// collider's own object, so body_object is set in both cases.
void QueryIndex::fill_hit(RaycastHit& hit, const ColliderEntry& e, vec3 point, vec3 normal, float distance) {
    hit.point = point;
    hit.normal = safe_normal(normal);
    hit.distance = distance;
    hit.collider = e.collider;
    hit.object = &e.collider->game_object();
    hit.rigidbody = e.owner ? e.owner->rb : nullptr;
    hit.body_object = hit.rigidbody ? &hit.rigidbody->game_object() : hit.object;
}

// ---- ray narrow phase ------------------------------------------------------------
// Boxes, spheres and capsules are tested exactly (Bullet's convex casts
// round box corners off by the collision margin); hulls and meshes go
// through Bullet's own single-shape test.
namespace {

// A ray (unit direction, the shape's frame) against a box, sphere or capsule.
bool ray_shape(const btCollisionShape& shape, vec3 o, vec3 d, float max_t, float& t, vec3& n) {
    // The cases must match exact_shape: a type accepted there but not handled here would fall to
    // the default and rays would pass through it.
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        // The extents include the margin because Bullet keeps the box shrunk by it. inside() uses
        // the same extents, so both agree on where the surface is.
        return ray_box(gl(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin()), o, d, max_t, t, n);
    case SPHERE_SHAPE_PROXYTYPE:
        return ray_sphere(static_cast<const btSphereShape&>(shape).getRadius(), o, d, max_t, t, n);
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(shape);
        return ray_capsule(c.getRadius(), c.getHalfHeight(), c.getUpAxis(), o, d, max_t, t, n);
    }
    default: return false;
    }
}

} // namespace

// The nearest hit so far. An infinite t lets the first hit win and leaves the ray's own length as
// the limit until then; a null entry means nothing was hit.
struct QueryIndex::RayHit {
    float t = std::numeric_limits<float>::infinity();
    vec3 normal{0.f, 1.f, 0.f};
    const ColliderEntry* entry = nullptr;
};

bool QueryIndex::exact_shape(const btCollisionShape& s) {
    const int type = s.getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

// Bullet's test of one hull or mesh, nearest front-face hit.
bool QueryIndex::ray_bullet(const btCollisionObject* object, const btCollisionShape& shape,
                                    const btTransform& t_world, vec3 origin, vec3 d, float length, float& t, vec3& n) {
    struct Nearest : btCollisionWorld::RayResultCallback {
        btVector3 normal{0, 1, 0};
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
            // The test for m_collisionObject lets the first hit in even at a fraction equal to the
            // starting limit. Returning the closest fraction tells Bullet how far it still needs
            // to look.
            if (r.m_hitFraction >= m_closestHitFraction && m_collisionObject) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            normal = r.m_hitNormalLocal;
            normal_world = normal_in_world;
            return m_closestHitFraction;
        }
        bool normal_world = true;
    } cb;
    // Filtering back faces keeps a ray that leaves a mesh from hitting it from within. The second
    // flag picks Bullet's GJK cast for convex shapes.
    cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    const btTransform from(btQuaternion::getIdentity(), bt(origin)),
        to(btQuaternion::getIdentity(), bt(origin + d * length));
    // Passing the child's shape and pose, not the object's, tests one collider of a compound
    // alone. The const_cast is there because Bullet's signature takes a mutable object.
    btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(object), &shape, t_world, cb);
    if (!cb.hasHit()) return false;
    // d is unit length, so the fraction scales straight to distance: 0.25 of a ray of length 20 is
    // 5.
    t = cb.m_closestHitFraction * length;
    n = gl(cb.normal_world ? cb.normal : t_world.getBasis() * cb.normal);
    return true;
}

// The broad phase calls process for the leaves it meets, and best gathers the nearest result. Each
// hit shortens the later shape tests through best.t, while the tree walk keeps its full length in
// m_lambda_max.
struct QueryIndex::RayQuery : btBroadphaseRayCallback {
    const QueryFilter& filter;
    vec3 origin, dir;
    float length;
    RayHit best;

    // Fills in what Bullet's ray-against-bounds test reads. A zero component gets a large finite
    // inverse, which avoids dividing by zero; a component of -0.5 gives inverse -2 and sign 1.
    RayQuery(const QueryFilter& f, vec3 o, vec3 d, float len) : filter(f), origin(o), dir(d), length(len) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = d[i] == 0.f ? BT_LARGE_FLOAT : 1.f / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.f;
        }
        m_lambda_max = len;
    }

    void test(const ColliderEntry& e, const btCollisionObject* object, const btTransform& t_world) {
        if (!e.shape || !accepts(e, filter)) return;
        // The eye and muzzle rays start inside the player's own capsule:
        // a ray leaving a collider never meets its inner surface.
        if (inside(e, bt(origin))) return;
        const btCollisionShape& shape = *e.shape;
        float t = 0.f;
        vec3 n(0.f);
        if (exact_shape(shape)) {
            // With no scale in the transform, t measured in the shape's frame is also the world
            // distance. The direction takes the rotation alone, since translating it would bend
            // the ray.
            const btTransform inv = t_world.inverse();
            const vec3 lo = gl(inv * bt(origin));
            const vec3 ld = gl(inv.getBasis() * bt(dir));
            // Limiting the test to the nearest hit so far rejects farther shapes early.
            if (!ray_shape(shape, lo, ld, std::min(length, best.t), t, n)) return;
            n = gl(t_world.getBasis() * bt(n));
        } else {
            if (!ray_bullet(object, shape, t_world, origin, dir, std::min(length, best.t), t, n)) return;
        }
        // On a tie the collider found first stays, so equal distances are settled by the order of
        // the tree walk.
        if (t >= best.t) return;
        best.t = t;
        best.normal = n;
        best.entry = &e;
    }

    // A standalone collider is tested as it is. A body is unpacked so that each collider gets its
    // own filter check, start-inside check and pose, and the hit names that collider.
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Proxy* p = proxy_of(object);
        if (!p || !accepts_proxy(proxy, filter)) return true;
        if (!p->is_body) {
            test(*static_cast<const ColliderEntry*>(p), object, object->getWorldTransform());
            return true;
        }
        const auto* b = static_cast<const BodyEntry*>(p);
        for (const ColliderEntry* c : b->in_compound) test(*c, object, object->getWorldTransform() * c->child_local);
        return true;
    }
};

// NaN fails these comparisons, and a direction whose length overflows is refused as not finite. An
// infinite max_distance passes, because raycast clips it.
bool QueryIndex::valid_ray(vec3 origin, vec3 direction, float max_distance) {
    const float len = glm::length(direction);
    return len > 1e-12f && max_distance > 0.f && std::isfinite(origin.x) && std::isfinite(origin.y) &&
           std::isfinite(origin.z) && std::isfinite(len);
}

bool QueryIndex::raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance,
                         const QueryFilter& f) const {
    if (!valid_ray(origin, direction, max_distance)) return false;
    const float len = glm::length(direction);
    // Without objects the broad phase has no meaningful bounds to clip against.
    if (world_.getNumCollisionObjects() == 0) return false;
    const vec3 d = direction / len;
    // An endless ray stops where the world's contents end.
    btVector3 lo, hi;
    // The qualified call skips virtual dispatch, so an override in a class derived from
    // btDbvtBroadphase would not run.
    broadphase_.btDbvtBroadphase::getBroadphaseAabb(lo, hi);
    float t_in = 0.f, t_out = max_distance;
    // Gives an endless ray a finite end point. With contents from -10 to 10 on x, a ray from the
    // origin along +x ends at 11, the extra 1 keeping surfaces on the boundary within reach. t_in
    // is not used afterwards: distances still count from the origin.
    if (!clip_ray_to_box(gl(lo) - vec3(1.f), gl(hi) + vec3(1.f), origin, d, t_in, t_out)) return false;
    RayQuery q(f, origin, d, t_out);
    broadphase_.btDbvtBroadphase::rayTest(bt(origin), bt(origin + d * t_out), q);
    if (!q.best.entry) return false;
    fill_hit(hit, *q.best.entry, origin + d * q.best.t, q.best.normal, q.best.t);
    return true;
}

btQuaternion QueryIndex::capsule_rotation(vec3 axis) {
    // Bullet's capsule runs along y.
    const float len = glm::length(axis);
    // Coinciding end points make the capsule a sphere, for which one rotation is as good as
    // another.
    if (len < 1e-6f) return btQuaternion::getIdentity();
    const btVector3 a = bt(axis / len);
    const btVector3 y(0, 1, 0);
    // Near -y the shortest arc has no definite axis, so a half turn about x is used. A capsule is
    // the same either way up.
    if (a.dot(y) < -0.9999f) return btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    return shortestArcQuat(y, a);
}

bool QueryIndex::capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance,
                              RaycastHit& hit, const QueryFilter& f) const {
    const float len = glm::length(direction);
    // The negated comparisons also refuse NaN. The distance must be finite here, unlike in
    // raycast, because the sweep is not clipped to the world's contents.
    if (!(len > 1e-12f) || !(max_distance > 0.f) || !std::isfinite(max_distance) || !(radius > 0.f)) return false;
    const vec3 d = direction / len;
    // p1 and p2 are the centres of the end spheres. For (0, 0.5, 0) and (0, 1.5, 0) the straight
    // part is 1 and the centre is (0, 1, 0).
    btCapsuleShape shape(radius, glm::length(p2 - p1));
    const btQuaternion rot = capsule_rotation(p2 - p1);
    const vec3 centre = (p1 + p2) * 0.5f;
    const btTransform from(rot, bt(centre)), to(rot, bt(centre + d * max_distance));

    struct Callback : btCollisionWorld::ConvexResultCallback {
        const QueryFilter& filter;
        btVector3 dir;
        ColliderEntry* best = nullptr;
        btVector3 normal{0, 1, 0}, point{0, 0, 0};
        Callback(const QueryFilter& f, btVector3 d) : filter(f), dir(d) {}
        // This override replaces Bullet's own group and mask test with the query's filter.
        bool needsCollision(btBroadphaseProxy* p) const override { return accepts_proxy(p, filter); }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
            // On a body the index names the compound's child. On a standalone collider it may be a
            // mesh triangle instead, so resolve gets -1 there.
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const Proxy* p = proxy_of(r.m_hitCollisionObject);
            ColliderEntry* e = BodyMirror::resolve(r.m_hitCollisionObject, p && p->is_body ? child : -1);
            if (!e || !accepts(*e, filter)) return m_closestHitFraction;
            btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // A normal this short cannot be normalised. Returning the unchanged fraction drops the
            // contact without shortening the sweep.
            if (n.length2() < 1e-12f) return m_closestHitFraction;
            n.normalize();
            // Sliding along +x over a floor with normal +y gives 0, which is above -0.001, so the
            // floor underfoot does not block the move.
            if (n.dot(dir) > -1e-3f) return m_closestHitFraction; // moving away from it, or along it
            if (r.m_hitFraction >= m_closestHitFraction && best) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            best = e;
            normal = n;
            point = r.m_hitPointLocal;
            return m_closestHitFraction;
        }
    };
    Callback cb(f, bt(d));
    world_.convexSweepTest(&shape, from, to, cb, 0.f);
    if (!cb.best) return false;
    fill_hit(hit, *cb.best, gl(cb.point), gl(cb.normal), cb.m_closestHitFraction * max_distance);
    return true;
}

// Returns the shift to add to both end points. Each round finds the deepest contact, moves the
// probe out along its normal and tests again from there, since leaving one collider can push it
// into another. After four rounds the sum so far is returned even if some overlap remains.
vec3 QueryIndex::capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& f) const {
    if (!(radius > 0.f)) return vec3(0.f);
    btCapsuleShape shape(radius, glm::length(p2 - p1));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    const btQuaternion rot = capsule_rotation(p2 - p1);
    const vec3 centre = (p1 + p2) * 0.5f;

    struct Callback : btCollisionWorld::ContactResultCallback {
        const QueryFilter& filter;
        const btCollisionObject* probe;
        float deepest = 0.f;
        btVector3 push{0, 0, 0};
        Callback(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {}
        bool needsCollision(btBroadphaseProxy* p) const override { return accepts_proxy(p, filter); }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            // Bullet may report the pair in either order, so the probe's side decides which index
            // and which normal direction to use.
            const bool probe_is_a = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probe_is_a ? w1->getCollisionObject() : w0->getCollisionObject();
            const Proxy* p = proxy_of(other);
            ColliderEntry* e = BodyMirror::resolve(other, p && p->is_body ? (probe_is_a ? i1 : i0) : -1);
            if (!e || !accepts(*e, filter)) return 0;
            const float d = cp.getDistance();
            // Overlap is a negative distance. Starting from 0 means that contacts which merely
            // touch or are near are ignored.
            if (d < deepest) {
                deepest = d;
                // The normal points from B towards A, which is the way out for the probe when it
                // is A; otherwise it is flipped.
                push = probe_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            }
            return 0;
        }
    };
    vec3 total(0.f);
    for (int round = 0; round < 4; ++round) {
        probe.setWorldTransform(btTransform(rot, bt(centre + total)));
        Callback cb(f, &probe);
        world_.contactTest(&probe, cb);
        // Overlaps shallower than 1e-4 count as resolved, which ends the rounds early.
        if (cb.deepest > -1e-4f || cb.push.length2() < 1e-12f) break;
        // The extra 1e-4 lifts the probe just clear. A depth of 0.05 in a floor moves it up by
        // 0.0501, and the next round normally finds nothing.
        total += gl(cb.push.normalized()) * (-cb.deepest + 1e-4f);
    }
    return total;
}

} // namespace engine::physics_internal
