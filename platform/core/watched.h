#pragma once
// Watched<T>: a component field that an engine system mirrors into its own
// objects (a rigid body's mass, a collider's size). Reads cost nothing;
// assigning a different value advances one process-wide counter, so the
// mirror learns "no watched field was written anywhere" from one comparison
// instead of re-reading every field of every component each frame.
//
//   rb->velocity = {0.f, 3.f, 0.f};    // a change: the counter moves
//   float up = rb->velocity->y;        // member reads go through ->
//   vec3 v = rb->velocity;             // or convert (get() where a template needs it)
//
// Write the whole value: members cannot be assigned one by one.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {

class WatchedClock {
public:
    // Changes of watched fields so far, in every engine of the process.
    static std::uint64_t now() { return clock_.load(std::memory_order_relaxed); }
    static void tick() { clock_.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint64_t> clock_{0};
};

template <class T>
class Watched {
public:
    using value_type = T;

    Watched() = default;
    Watched(const T& v) : value_(v) {} // implicit: a field initialises like the plain value
    // A copy is a new field: nothing mirrors it yet.
    Watched(const Watched&) = default;

    Watched& operator=(const T& v) {
        if (!same(value_, v)) {
            value_ = v;
            WatchedClock::tick();
        }
        return *this;
    }
    Watched& operator=(const Watched& o) { return *this = o.value_; }

    // For the mirror's own write-back (the velocity a step produced): the
    // mirror already holds the value, so nothing needs to look again.
    void set_quietly(const T& v) { value_ = v; }

    // For writers that only have an address (the registry's scene and
    // scenario writes): counted as a change whatever they then write.
    T& edit() {
        WatchedClock::tick();
        return value_;
    }

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    friend bool operator==(const Watched& a, const T& b) { return a.value_ == b; }

private:
    // Bit for bit where that is exact (floats: -0 and NaN count as changes).
    static bool same(const T& a, const T& b) {
        if constexpr (std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>)
            return a == b;
        else if constexpr (std::is_trivially_copyable_v<T>)
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        else if constexpr (requires { bool(a == b); })
            return a == b;
        else
            return false; // no way to tell: every write counts
    }

    T value_{};
};

template <class T>
inline constexpr bool is_watched_v = false;
template <class T>
inline constexpr bool is_watched_v<Watched<T>> = true;

} // namespace engine
