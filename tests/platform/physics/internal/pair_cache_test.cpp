#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics/internal/pair_cache.h"

namespace {

using engine::physics_internal::PartnerPairCache;

// Proxies that pass the default filter; ids as the broad phase hands them out.
struct Proxies {
    std::array<btBroadphaseProxy, 10> p{};
    Proxies() {
        for (size_t i = 0; i < p.size(); ++i) {
            p[i].m_uniqueId = static_cast<int>(i) + 1;
            p[i].m_collisionFilterGroup = 1;
            p[i].m_collisionFilterMask = -1;
        }
    }
    btBroadphaseProxy* operator[](size_t i) { return &p[i]; }
};

using Ids = std::vector<std::pair<int, int>>;

// Pair cache that notes which pairs get cleaned, in order.
template <class Base> struct Recording : Base {
    Ids cleaned;
    void cleanOverlappingPair(btBroadphasePair& pair, btDispatcher* dispatcher) override {
        cleaned.emplace_back(pair.m_pProxy0->m_uniqueId, pair.m_pProxy1->m_uniqueId);
        Base::cleanOverlappingPair(pair, dispatcher);
    }
};

Ids pair_ids(btOverlappingPairCache& cache) {
    Ids out;
    const btBroadphasePairArray& a = cache.getOverlappingPairArray();
    for (int i = 0; i < a.size(); ++i) out.emplace_back(a[i].m_pProxy0->m_uniqueId, a[i].m_pProxy1->m_uniqueId);
    return out;
}

// Partner lists must mirror the pairs the hashed cache holds, both ways.
void expect_consistent(PartnerPairCache& cache, Proxies& px) {
    size_t links = 0;
    for (auto& proxy : px.p) {
        const auto partners = cache.partners_of(&proxy);
        links += partners.size();
        for (btBroadphaseProxy* other : partners) {
            EXPECT_NE(cache.findPair(&proxy, other), nullptr) << proxy.m_uniqueId << "-" << other->m_uniqueId;
            const auto back = cache.partners_of(other);
            EXPECT_EQ(std::count(back.begin(), back.end(), &proxy), 1);
        }
    }
    EXPECT_EQ(links, 2u * static_cast<size_t>(cache.getNumOverlappingPairs()));
}

TEST(PartnerPairCache, TracksPairsThroughAddAndRemove) {
    PartnerPairCache cache;
    Proxies px;
    // A hub (a floor) paired with everything, plus two pairs among the rest.
    for (size_t i = 1; i < 6; ++i) cache.addOverlappingPair(px[0], px[i]);
    cache.addOverlappingPair(px[2], px[1]);
    cache.addOverlappingPair(px[3], px[4]);
    cache.addOverlappingPair(px[1], px[0]); // already there: no second link
    EXPECT_EQ(cache.getNumOverlappingPairs(), 7);
    EXPECT_EQ(cache.partners_of(px[0]).size(), 5u);
    expect_consistent(cache, px);

    // Out of order and with swapped arguments, to move links around the lists.
    cache.removeOverlappingPair(px[3], px[0], nullptr);
    cache.removeOverlappingPair(px[0], px[1], nullptr);
    cache.removeOverlappingPair(px[4], px[2], nullptr); // never paired: nothing changes
    EXPECT_EQ(cache.getNumOverlappingPairs(), 5);
    EXPECT_EQ(cache.findPair(px[0], px[3]), nullptr);
    expect_consistent(cache, px);
}

TEST(PartnerPairCache, RemovingAProxyLeavesExactlyTheOtherPairs) {
    PartnerPairCache cache;
    Proxies px;
    for (size_t i = 1; i < 6; ++i) cache.addOverlappingPair(px[0], px[i]);
    cache.addOverlappingPair(px[1], px[2]);
    cache.addOverlappingPair(px[4], px[3]);

    cache.cleanProxyFromPairs(px[0], nullptr); // keeps the pairs themselves
    EXPECT_EQ(cache.getNumOverlappingPairs(), 7);

    cache.removeOverlappingPairsContainingProxy(px[0], nullptr);
    EXPECT_EQ(cache.getNumOverlappingPairs(), 2);
    EXPECT_TRUE(cache.partners_of(px[0]).empty());
    EXPECT_NE(cache.findPair(px[1], px[2]), nullptr);
    EXPECT_NE(cache.findPair(px[3], px[4]), nullptr);
    expect_consistent(cache, px);

    // A removed proxy's pairs can come back (an object re-entering the world).
    cache.addOverlappingPair(px[5], px[0]);
    cache.removeOverlappingPairsContainingProxy(px[1], nullptr);
    EXPECT_EQ(cache.getNumOverlappingPairs(), 2);
    expect_consistent(cache, px);
}

// Room made with pairs already in the cache: they are filed again under the
// wider hash, so they are still found and removed, and the cache then grows
// to the reserved size without taking new memory.
TEST(PartnerPairCache, ReserveKeepsThePairsItHolds) {
    PartnerPairCache cache;
    Proxies px;
    for (size_t i = 1; i < 6; ++i) cache.addOverlappingPair(px[0], px[i]);
    cache.addOverlappingPair(px[2], px[1]);
    cache.reserve(40);
    const btBroadphasePair* before = &cache.getOverlappingPairArray()[0];
    EXPECT_EQ(cache.getOverlappingPairArray().capacity(), 64);
    EXPECT_EQ(cache.getNumOverlappingPairs(), 6);
    for (size_t i = 1; i < 6; ++i) EXPECT_NE(cache.findPair(px[i], px[0]), nullptr) << i;
    cache.addOverlappingPair(px[1], px[2]); // known: not added twice
    EXPECT_EQ(cache.getNumOverlappingPairs(), 6);

    for (size_t i = 1; i < px.p.size(); ++i)
        for (size_t j = i + 1; j < px.p.size(); ++j) cache.addOverlappingPair(px[j], px[i]);
    EXPECT_EQ(cache.getNumOverlappingPairs(), 5 + 36);
    EXPECT_EQ(&cache.getOverlappingPairArray()[0], before);
    expect_consistent(cache, px);

    cache.reserve(8); // never shrinks
    EXPECT_EQ(cache.getOverlappingPairArray().capacity(), 64);
    cache.removeOverlappingPair(px[3], px[0], nullptr);
    cache.removeOverlappingPairsContainingProxy(px[1], nullptr);
    EXPECT_EQ(cache.findPair(px[0], px[3]), nullptr);
    EXPECT_EQ(cache.getNumOverlappingPairs(), 41 - 1 - 9);
    expect_consistent(cache, px);
}

// The same operations on the plain hashed cache and on ours must leave the
// pair array in the same order and clean pairs in the same order: the
// dispatcher and solver visit contacts in that order, so any difference
// changes the simulation.
TEST(PartnerPairCache, KeepsThePlainCachesPairAndCleaningOrder) {
    Recording<btHashedOverlappingPairCache> plain;
    Recording<PartnerPairCache> ours;
    Proxies px;
    std::mt19937 rng{7};
    const auto pick = [&] { return px[rng() % px.p.size()]; };
    for (int step = 0; step < 3000; ++step) {
        btBroadphaseProxy* a = step % 3 == 0 ? px[0] : pick(); // px[0] is a floor: many partners
        btBroadphaseProxy* b = pick();
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
            if (a != b) {
                plain.addOverlappingPair(a, b);
                ours.addOverlappingPair(a, b);
            }
            break;
        case 3:
        case 4:
            plain.removeOverlappingPair(a, b, nullptr);
            ours.removeOverlappingPair(a, b, nullptr);
            break;
        case 5:
            plain.cleanProxyFromPairs(b, nullptr);
            ours.cleanProxyFromPairs(b, nullptr);
            break;
        default:
            plain.removeOverlappingPairsContainingProxy(b, nullptr);
            ours.removeOverlappingPairsContainingProxy(b, nullptr);
        }
        ASSERT_EQ(pair_ids(ours), pair_ids(plain)) << "step " << step;
        ASSERT_EQ(ours.cleaned, plain.cleaned) << "step " << step;
        if (step % 50 == 0) expect_consistent(ours, px);
    }
    expect_consistent(ours, px);
}

// The broad phase and the world drop pairs from inside a walk over all pairs,
// through the virtual removal: the walk must advance and the lists follow.
TEST(PartnerPairCache, RemovalInsideAWalkOverAllPairs) {
    struct DropOdd : btOverlapCallback {
        int visits = 0;
        bool processOverlap(btBroadphasePair& p) override {
            ++visits;
            return (p.m_pProxy0->m_uniqueId + p.m_pProxy1->m_uniqueId) % 2 == 1;
        }
    };
    btHashedOverlappingPairCache plain;
    PartnerPairCache ours;
    Proxies px;
    for (size_t i = 0; i < px.p.size(); ++i)
        for (size_t j = i + 1; j < px.p.size(); j += 1 + i % 3) {
            plain.addOverlappingPair(px[i], px[j]);
            ours.addOverlappingPair(px[i], px[j]);
        }
    const int before = ours.getNumOverlappingPairs();
    DropOdd drop_plain, drop_ours;
    plain.processAllOverlappingPairs(&drop_plain, nullptr);
    ours.processAllOverlappingPairs(&drop_ours, nullptr);
    EXPECT_EQ(drop_ours.visits, before); // each pair seen once
    EXPECT_LT(ours.getNumOverlappingPairs(), before);
    EXPECT_EQ(pair_ids(ours), pair_ids(plain));
    for (const auto& [a, b] : pair_ids(ours)) EXPECT_EQ((a + b) % 2, 0);
    expect_consistent(ours, px);
}

} // namespace
