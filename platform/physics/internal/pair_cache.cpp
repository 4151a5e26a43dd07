#include "platform/physics/internal/pair_cache.h"

#include <algorithm>
#include <utility>

namespace engine::physics_internal {

namespace {
bool holds(const btBroadphasePair& pair, const btBroadphaseProxy* p) {
    return pair.m_pProxy0 == p || pair.m_pProxy1 == p;
}
} // namespace

const PartnerPairCache::List* PartnerPairCache::list_of(const btBroadphaseProxy* p) const {
    const auto id = static_cast<size_t>(p->m_uniqueId);
    return id < lists_.size() ? &lists_[id] : nullptr;
}

int PartnerPairCache::take_link() {
    if (free_ >= 0) {
        const int i = free_;
        free_ = links_[static_cast<size_t>(i)].next;
        return i;
    }
    links_.push_back({});
    return static_cast<int>(links_.size()) - 1;
}

void PartnerPairCache::push(List& l, int i) {
    Link& k = links_[static_cast<size_t>(i)];
    k.prev = -1;
    k.next = l.head;
    if (l.head >= 0) links_[static_cast<size_t>(l.head)].prev = i;
    l.head = i;
    ++l.count;
}

// Takes link i out of list l and puts it on the free chain.
void PartnerPairCache::detach(List& l, int i) {
    Link& k = links_[static_cast<size_t>(i)];
    if (k.prev >= 0)
        links_[static_cast<size_t>(k.prev)].next = k.next;
    else
        l.head = k.next;
    if (k.next >= 0) links_[static_cast<size_t>(k.next)].prev = k.prev;
    --l.count;
    k.other = nullptr;
    k.next = free_;
    free_ = i;
}

void PartnerPairCache::link(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const auto need = static_cast<size_t>(std::max(a->m_uniqueId, b->m_uniqueId)) + 1;
    if (lists_.size() < need) lists_.resize(need);
    const int ia = take_link();
    const int ib = take_link();
    links_[static_cast<size_t>(ia)].other = b;
    links_[static_cast<size_t>(ia)].mirror = ib;
    links_[static_cast<size_t>(ib)].other = a;
    links_[static_cast<size_t>(ib)].mirror = ia;
    push(lists_[static_cast<size_t>(a->m_uniqueId)], ia);
    push(lists_[static_cast<size_t>(b->m_uniqueId)], ib);
}

void PartnerPairCache::unlink(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    if (!list_of(a) || !list_of(b)) return;
    List* la = &lists_[static_cast<size_t>(a->m_uniqueId)];
    List* lb = &lists_[static_cast<size_t>(b->m_uniqueId)];
    // Search the shorter side: a floor may hold thousands of partners, a box a few.
    if (la->count > lb->count) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    for (int i = la->head; i >= 0; i = links_[static_cast<size_t>(i)].next) {
        if (links_[static_cast<size_t>(i)].other != b) continue;
        const int j = links_[static_cast<size_t>(i)].mirror;
        detach(*la, i);
        detach(*lb, j);
        return;
    }
}

void PartnerPairCache::index_pairs_of(btBroadphaseProxy* proxy) {
    order_.clear();
    const List* l = list_of(proxy);
    if (!l || l->count == 0) return;
    const btBroadphasePair* first = &getOverlappingPairArray()[0];
    for (int i = l->head; i >= 0; i = links_[static_cast<size_t>(i)].next)
        if (const btBroadphasePair* pair = findPair(proxy, links_[static_cast<size_t>(i)].other))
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
}

// Cleaning frees contact manifolds, whose order in the dispatcher follows the
// order they are freed in: clean by ascending place, as a full walk would.
void PartnerPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    index_pairs_of(proxy);
    for (const int at : order_) cleanOverlappingPair(getOverlappingPairArray()[at], dispatcher);
}

std::vector<btBroadphaseProxy*> PartnerPairCache::partners_of(const btBroadphaseProxy* proxy) const {
    std::vector<btBroadphaseProxy*> out;
    if (const List* l = list_of(proxy))
        for (int i = l->head; i >= 0; i = links_[static_cast<size_t>(i)].next)
            out.push_back(links_[static_cast<size_t>(i)].other);
    return out;
}

namespace {
// The bucket the hashed cache files a pair under: its own (private) hash of
// the two unique ids, lower first, masked by the pair array's capacity.
unsigned pair_hash(unsigned id0, unsigned id1) {
    unsigned key = id0 | (id1 << 16);
    key += ~(key << 15);
    key ^= (key >> 10);
    key += (key << 3);
    key ^= (key >> 6);
    key += ~(key << 11);
    key ^= (key >> 16);
    return key;
}
} // namespace

void PartnerPairCache::reserve(int pairs) {
    if (pairs <= 0) return;
    if (links_.capacity() < 2 * static_cast<size_t>(pairs)) links_.reserve(2 * static_cast<size_t>(pairs));
    // The cache masks hashes with capacity - 1 and grows its tables with the
    // array: the capacity stays a power of two, and the tables are rebuilt
    // here for the pairs there are (its own rebuild assumes a full array).
    int capacity = 1;
    while (capacity < pairs) capacity *= 2;
    btBroadphasePairArray& array = getOverlappingPairArray();
    if (array.capacity() >= capacity) return;
    array.reserve(capacity);
    m_hashTable.resize(capacity);
    m_next.resize(capacity);
    for (int i = 0; i < capacity; ++i) m_hashTable[i] = m_next[i] = BT_NULL_PAIR;
    for (int i = 0; i < array.size(); ++i) {
        const btBroadphasePair& pair = array[i];
        const int bucket = static_cast<int>(pair_hash(static_cast<unsigned>(pair.m_pProxy0->getUid()),
                                                      static_cast<unsigned>(pair.m_pProxy1->getUid())) &
                                            static_cast<unsigned>(capacity - 1));
        m_next[i] = m_hashTable[bucket];
        m_hashTable[bucket] = i;
    }
}

} // namespace engine::physics_internal
