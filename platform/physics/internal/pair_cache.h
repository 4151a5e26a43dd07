#pragma once
// Broad-phase pair cache that also keeps, for each proxy, the proxies it is
// paired with, so that removing one object (or cleaning its contacts) visits
// only its own pairs instead of every pair in the world. Unloading a scene of
// boxes resting on one floor would otherwise cost pairs x objects.
//
// Pairs are still added, found and removed by the hashed cache underneath,
// and an object's pairs are cleaned and removed in the order a full walk of
// the pair array would take, so pair order, manifold order and therefore the
// simulation stay exactly what they were. The links of every proxy share one
// pool (two links a pair), so making and breaking contacts allocates only
// when the world holds more pairs than ever before, and not even then within
// the room reserve() made.
#include <vector>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace engine::physics_internal {

class PartnerPairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // Proxies currently paired with `proxy` (any order). For checks; allocates.
    std::vector<btBroadphaseProxy*> partners_of(const btBroadphaseProxy* proxy) const;

    // Room for `pairs` pairs (the pair array, its hash tables and the links),
    // made now, so that a world growing up to them does not allocate. Never
    // shrinks anything.
    void reserve(int pairs);

private:
    // One side of a pair: the other proxy, the link of the other side, and
    // the neighbours in this proxy's list; free links chain through `next`.
    struct Link {
        btBroadphaseProxy* other;
        int mirror;
        int prev, next;
    };
    struct List {
        int head = -1;
        int count = 0;
    };
    const List* list_of(const btBroadphaseProxy* p) const;
    int take_link();
    void push(List& l, int i);
    void detach(List& l, int i);
    void link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);
    // Sorts `order_` to the array indices of `proxy`'s pairs, ascending.
    void index_pairs_of(btBroadphaseProxy* proxy);

    std::vector<Link> links_;
    int free_ = -1;
    std::vector<List> lists_; // by proxy unique id
    std::vector<int> order_; // scratch, kept for its capacity
};

} // namespace engine::physics_internal
