#pragma once
// Watched<T>: a component field that an engine system mirrors into its own
// objects (a rigid body's mass, a collider's size). Reads cost nothing;
// assigning a different value ticks the change clock of the system that
// mirrors the field (see change_clock.h), so the mirror learns "none of my
// fields was written" from one comparison instead of re-reading every field
// of every component each frame. A field nobody mirrors (a component not yet
// registered, or one in another engine) ticks nothing: the mirror reads it
// whole when it takes the component in.
//
//   rb->velocity = {0.f, 3.f, 0.f};    // a change: the mirror's clock moves
//   float up = rb->velocity->y;        // member reads go through ->
//   vec3 v = rb->velocity;             // or convert (get() where a template needs it)
//
// Write the whole value: members cannot be assigned one by one.
#include <cstring>
#include <type_traits>

#include "platform/core/change_clock.h"

namespace engine {

template <class T>
class Watched {
public:
    using value_type = T;

    Watched() = default;
    Watched(const T& v) : value_(v) {} // implicit: a field initialises like the plain value
    // A copy is a new field: nothing mirrors it yet.
    Watched(const Watched& o) : value_(o.value_) {}

    Watched& operator=(const T& v) {
        if (!same(value_, v)) {
            value_ = v;
            changed();
        }
        return *this;
    }
    Watched& operator=(const Watched& o) { return *this = o.value_; }

    // For the mirror's own write-back (the velocity a step produced): the
    // mirror already holds the value, so nothing needs to look again.
    void set_quietly(const T& v) { value_ = v; }

    // For writers that only have an address (the registry's scene and
    // scenario writes): writing through it is not seen, so such a writer
    // says changed() after writing. Asking for it alone changes nothing.
    T& unwatched() { return value_; }
    // Counts a write made through unwatched() (whatever value it wrote).
    void changed() {
        if (clock_) clock_->tick();
    }

    // The mirror's clock, set by the system while it mirrors the field and
    // cleared (null) when it lets go.
    void watch(ChangeClock* clock) { clock_ = clock; }
    bool watched() const { return clock_ != nullptr; }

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
    ChangeClock* clock_ = nullptr;
};

template <class T>
inline constexpr bool is_watched_v = false;
template <class T>
inline constexpr bool is_watched_v<Watched<T>> = true;

} // namespace engine
