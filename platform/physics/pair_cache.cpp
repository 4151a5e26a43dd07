#include "platform/physics/pair_cache.h"

#include <algorithm>
#include <utility>

namespace engine::physics_internal {

namespace {
bool holds(const btBroadphasePair& pair, const btBroadphaseProxy* p) {
    return pair.m_pProxy0 == p || pair.m_pProxy1 == p;
}
} // namespace

std::vector<PartnerPairCache::Link>* PartnerPairCache::links_of(const btBroadphaseProxy* p) {
    const auto id = static_cast<size_t>(p->m_uniqueId);
    return id < links_.size() ? &links_[id] : nullptr;
}

void PartnerPairCache::link(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const auto need = static_cast<size_t>(std::max(a->m_uniqueId, b->m_uniqueId)) + 1;
    if (links_.size() < need) links_.resize(need);
    auto& la = links_[static_cast<size_t>(a->m_uniqueId)];
    auto& lb = links_[static_cast<size_t>(b->m_uniqueId)];
    const int ia = static_cast<int>(la.size());
    const int ib = static_cast<int>(lb.size());
    la.push_back({b, ib});
    lb.push_back({a, ia});
}

// Drops link i of p's list; the last link takes its place and its mirror is
// told the new position. The mirror of link i itself is not touched.
void PartnerPairCache::erase_at(btBroadphaseProxy* p, int i) {
    auto& l = links_[static_cast<size_t>(p->m_uniqueId)];
    const auto slot = static_cast<size_t>(i);
    if (slot + 1 != l.size()) {
        l[slot] = l.back();
        links_[static_cast<size_t>(l[slot].other->m_uniqueId)][static_cast<size_t>(l[slot].back)].back = i;
    }
    l.pop_back();
}

void PartnerPairCache::unlink(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    std::vector<Link>* la = links_of(a);
    std::vector<Link>* lb = links_of(b);
    if (!la || !lb) return;
    // Search the shorter side: a floor may hold thousands of partners, a box a few.
    if (la->size() > lb->size()) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    for (size_t i = 0; i < la->size(); ++i) {
        if ((*la)[i].other != b) continue;
        const int j = (*la)[i].back;
        erase_at(a, static_cast<int>(i));
        erase_at(b, j);
        return;
    }
}

void PartnerPairCache::index_pairs_of(btBroadphaseProxy* proxy) {
    order_.clear();
    const std::vector<Link>* l = links_of(proxy);
    if (!l || l->empty()) return;
    const btBroadphasePair* first = &getOverlappingPairArray()[0];
    for (const Link& k : *l)
        if (const btBroadphasePair* pair = findPair(proxy, k.other))
            order_.push_back(static_cast<int>(pair - first));
    std::sort(order_.begin(), order_.end());
}

btBroadphasePair* PartnerPairCache::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(p0, p1);
    if (pair && getNumOverlappingPairs() > before) link(p0, p1);
    return pair;
}

void* PartnerPairCache::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1,
                                              btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* user = btHashedOverlappingPairCache::removeOverlappingPair(p0, p1, dispatcher);
    if (getNumOverlappingPairs() < before) unlink(p0, p1);
    return user;
}

// A walk over the whole array removes the lowest-placed pair of the proxy
// first, and the array's last pair moves into the hole (and goes next if it
// is also the proxy's). Visiting the proxy's own pairs by ascending place,
// and clearing each place until it holds another pair, removes them in that
// same order.
void PartnerPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    index_pairs_of(proxy);
    const btBroadphasePairArray& pairs = getOverlappingPairArray();
    for (const int at : order_) {
        while (at < pairs.size() && holds(pairs[at], proxy)) {
            const int before = pairs.size();
            const btBroadphasePair& pair = pairs[at];
            removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
            if (pairs.size() == before) break; // never spin on a pair the hash does not know
        }
    }
    // The proxy is going: give its list's memory back.
    if (std::vector<Link>* l = links_of(proxy); l && l->empty()) std::vector<Link>().swap(*l);
}

// Cleaning frees contact manifolds, whose order in the dispatcher follows the
// order they are freed in: clean by ascending place, as a full walk would.
void PartnerPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    index_pairs_of(proxy);
    for (const int at : order_) cleanOverlappingPair(getOverlappingPairArray()[at], dispatcher);
}

std::vector<btBroadphaseProxy*> PartnerPairCache::partners_of(const btBroadphaseProxy* proxy) const {
    std::vector<btBroadphaseProxy*> out;
    const auto id = static_cast<size_t>(proxy->m_uniqueId);
    if (id < links_.size())
        for (const Link& l : links_[id]) out.push_back(l.other);
    return out;
}

} // namespace engine::physics_internal
