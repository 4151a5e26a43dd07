#include "platform/physics/internal/contact_buffer.h"

#include <algorithm>

namespace engine::physics_internal {

void ContactBuffer::keep_room(std::size_t pairs) {
    if (pairs <= room_) return;
    room_ = pairs;
    touching_now_.reserve(pairs);
    touching_.reserve(pairs);
    fresh_.reserve(pairs);
}

void ContactBuffer::begin_step(std::size_t manifolds) {
    touching_now_.clear();
    fresh_.clear();
    // Room for a pair per manifold (most hold one pair), with headroom, so the
    // tables stop growing once the scene settles instead of at each new
    // high-water mark. Counting points instead would ask for up to four times
    // the pairs there can be.
    if (manifolds > room_) keep_room(std::max<std::size_t>(64, 2 * manifolds));
}

bool ContactBuffer::still_touching(PairKey key) {
    if (!touching_.contains(key)) return false;
    bool added = false;
    touching_now_.find_or_add(key, 0, added);
    return true;
}

PendingEvent& ContactBuffer::touch(PairKey key, bool& began) {
    bool added = false;
    touching_now_.find_or_add(key, 0, added);
    const std::size_t index = fresh_.find_or_add(key, event_count_, began);
    if (began) {
        if (event_count_ == events_.size()) grow_events();
        PendingEvent& ev = events_[event_count_++];
        ev.first = ev.last = -1;
        return ev;
    }
    return events_[index];
}

void ContactBuffer::add_contact(PendingEvent& ev, const Contact& c) {
    // Points of several pairs may interleave (a compound's manifold): chained.
    const int at = static_cast<int>(event_contacts_.size());
    event_contacts_.push_back({c, -1});
    if (ev.last >= 0)
        event_contacts_[static_cast<std::size_t>(ev.last)].next = at;
    else
        ev.first = at;
    ev.last = at;
}

// Grows in steps. (The list being delivered is left alone: hooks are running over it.)
void ContactBuffer::grow_events() {
    const std::size_t size = std::max<std::size_t>(32, 2 * events_.size());
    events_.resize(size);
    // The shared contact lists, and the collision handed to the hooks, keep
    // room for a few manifolds' points an event.
    const std::size_t points = 16 * size;
    if (event_contacts_.capacity() < points) event_contacts_.reserve(points);
    if (delivered_.contacts.capacity() < 16) delivered_.contacts.reserve(16);
}

std::span<PendingEvent> ContactBuffer::take() {
    // The batch is taken out whole, the lists trading places so both keep their
    // entries. The ones that gather next are first made as long as the longest
    // yet, or each would find the peak for itself mid-step.
    if (delivering_.size() < events_.size()) delivering_.resize(events_.size());
    if (delivering_contacts_.capacity() < event_contacts_.capacity())
        delivering_contacts_.reserve(event_contacts_.capacity());
    events_.swap(delivering_);
    event_contacts_.swap(delivering_contacts_);
    taken_ = event_count_;
    event_count_ = 0;
    return {delivering_.data(), taken_};
}

void ContactBuffer::release() {
    for (std::size_t i = 0; i < taken_; ++i) {
        delivering_[i].a = nullptr;
        delivering_[i].b = nullptr;
    }
    taken_ = 0;
    delivering_contacts_.clear();
}

} // namespace engine::physics_internal
