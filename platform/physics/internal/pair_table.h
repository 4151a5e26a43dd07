#pragma once
// Pairs of colliders, and a set of them that clears in one step.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_internal {

// A pair of colliders by their entries' ids, which are never reused: a
// collider that leaves the world takes its pairs with it without a search,
// and one made later at the same address starts afresh.
struct PairKey {
    std::uint64_t a = 0, b = 0;
    auto operator<=>(const PairKey&) const = default;
};
inline PairKey pair_key(std::uint64_t a, std::uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

// A set of pairs, each with an index (a pair's event): open addressing, every
// slot stamped with the round it was filled in, so clearing is one increment
// and the table keeps its room. It grows (rehashing what it holds) only when
// it would be over half full. Gathering contacts looks a pair up per point.
class PairTable {
public:
    void reserve(std::size_t pairs) {
        std::size_t n = 16;
        while (n < 2 * pairs) n *= 2;
        if (n > slots_.size()) rehash(n);
    }
    void clear() {
        size_ = 0;
        if (++stamp_ != 0) return;
        for (Slot& s : slots_) s.stamp = 0; // the stamp wrapped: old slots must not look current
        stamp_ = 1;
    }
    std::size_t size() const { return size_; }
    bool contains(PairKey key) const {
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.stamp != stamp_) return false;
            if (s.key == key) return true;
        }
    }
    void swap(PairTable& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(stamp_, other.stamp_);
        std::swap(size_, other.size_);
    }
    // The index stored for `key`; when there is none, stores `index` for it,
    // returns it and sets `added`.
    std::size_t find_or_add(PairKey key, std::size_t index, bool& added) {
        if (2 * (size_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.stamp != stamp_) {
                s = {key, index, stamp_};
                ++size_;
                added = true;
                return index;
            }
            if (s.key == key) {
                added = false;
                return s.index;
            }
        }
    }

private:
    struct Slot {
        PairKey key;
        std::size_t index = 0;
        std::uint32_t stamp = 0; // 0: never filled
    };
    static std::size_t hash(PairKey k) {
        std::uint64_t x = k.a * 0x9E3779B97F4A7C15ull ^ k.b;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return static_cast<std::size_t>(x);
    }
    void rehash(std::size_t n) {
        std::vector<Slot> old(n);
        old.swap(slots_);
        const std::size_t held = size_;
        size_ = 0;
        bool added = false;
        if (held)
            for (const Slot& s : old)
                if (s.stamp == stamp_) find_or_add(s.key, s.index, added);
    }
    std::vector<Slot> slots_;
    std::uint32_t stamp_ = 1;
    std::size_t size_ = 0;
};

} // namespace engine::physics_internal
