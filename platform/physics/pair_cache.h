#pragma once
// Broad-phase pair cache that also keeps, for each proxy, the proxies it is
// paired with, so that removing one object (or cleaning its contacts) visits
// only its own pairs instead of every pair in the world. Unloading a scene of
// boxes resting on one floor would otherwise cost pairs x objects.
//
// Pairs are still added, found and removed by the hashed cache underneath,
// and an object's pairs are cleaned and removed in the order a full walk of
// the pair array would take, so pair order, manifold order and therefore the
// simulation stay exactly what they were. Lists are indexed by the proxy's
// unique id and keep their capacity while the proxy lives, so frames that
// make and break contacts within known bounds do not allocate.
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

private:
    // One side of a pair: the other proxy and where the mirror link sits in
    // the other proxy's list, so both sides come out in constant time.
    struct Link {
        btBroadphaseProxy* other;
        int back;
    };
    std::vector<Link>* links_of(const btBroadphaseProxy* p);
    void link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void erase_at(btBroadphaseProxy* p, int i);
    // Sorts `order_` to the array indices of `proxy`'s pairs, ascending.
    void index_pairs_of(btBroadphaseProxy* proxy);

    std::vector<std::vector<Link>> links_;
    std::vector<int> order_; // scratch, kept for its capacity
};

} // namespace engine::physics_internal
