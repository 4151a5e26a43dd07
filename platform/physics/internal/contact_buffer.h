#pragma once
// ContactBuffer: the pairs of colliders touching after each step and the
// events of the pairs that began touching, buffered from the step to their
// delivery after it. A pair begins once (however many points, manifolds or
// steps it keeps touching for), at its first point nearer than
// touch_distance; it begins again only after a step without it. Events come
// out in the order their pairs began, each with its points in the order
// they were seen. Every list keeps its room between steps and deliveries,
// so a settled scene gathers and delivers without allocating.
#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/internal/pair_table.h"

namespace engine::physics_internal {

struct Contact {
    vec3 on_a, on_b, normal_on_b;
};

// A contact of a pending event, in the one list all events of a batch share,
// chained to the event's next contact (-1: its last).
struct EventContact {
    Contact contact;
    int next = -1;
};

struct PendingEvent {
    bool trigger = false;
    Ref<Collider> a, b;
    vec3 velocity_a{0.f}, velocity_b{0.f};
    int first = -1, last = -1; // its contacts in the batch's list
};

class ContactBuffer {
public:
    // Room for `pairs` touching pairs in the tables from now on (never shrinks).
    void keep_room(std::size_t pairs);
    std::size_t room() const { return room_; }

    // ---- gathering, once a step ---------------------------------------------------
    // Starts a step that looks at `manifolds` manifolds.
    void begin_step(std::size_t manifolds);
    // A pair that touched at the last step: counted as touching now, and true.
    bool still_touching(PairKey key);
    // A point of a pair that touches now: the pair's event, new (`began`) at
    // its first point of the step, when the caller fills in who and how fast.
    PendingEvent& touch(PairKey key, bool& began);
    // A point of the event, oriented as the event's `a` and `b`.
    void add_contact(PendingEvent& ev, const Contact& c);
    // The pairs touching now are what the next step compares with.
    void end_step() { touching_.swap(touching_now_); }
    // Pairs touching after the last step.
    std::size_t touching() const { return touching_.size(); }

    // ---- delivery ------------------------------------------------------------------
    std::size_t pending() const { return event_count_; }
    // Every pending event, oldest first, taken out: steps gather afresh while
    // the batch is delivered. Valid until release().
    std::span<PendingEvent> take();
    // The points of a taken event, in the order they were added.
    template <class F>
    void for_each_contact(const PendingEvent& ev, F&& f) const {
        for (int i = ev.first; i >= 0; i = delivering_contacts_[static_cast<std::size_t>(i)].next)
            f(delivering_contacts_[static_cast<std::size_t>(i)].contact);
    }
    // Lets go of the taken batch's handles; the lists keep their room.
    void release();
    // The collision handed to the hooks, reused from event to event.
    Collision& collision() { return delivered_; }

private:
    void grow_events();

    PairTable touching_;     // pairs touching after the last step
    PairTable touching_now_; // being gathered (kept for its room)
    PairTable fresh_;        // pairs begun this step -> index in events_
    std::size_t room_ = 0;   // pairs the three tables have room for
    // Events of the steps since the last take(): the first `event_count_`
    // entries, their contacts in `event_contacts_`. Entries past it are kept
    // for reuse; take() trades the lists with the delivering ones.
    std::vector<PendingEvent> events_;
    std::size_t event_count_ = 0;
    std::vector<EventContact> event_contacts_;
    std::vector<PendingEvent> delivering_;
    std::vector<EventContact> delivering_contacts_;
    std::size_t taken_ = 0;
    Collision delivered_;
};

} // namespace engine::physics_internal
