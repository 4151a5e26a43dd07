#include "platform/core/sequence.h"

#include <array>
#include <cassert>
#include <new>

#include "platform/core/component.h"

namespace engine {

// ---- frame pool -----------------------------------------------------------
// Coroutine frames come in a handful of sizes; free frames are kept per
// 64-byte size class and reused, so a warm game allocates none. Each thread
// keeps its own lists (two engines on two threads never share one, and no
// lock is needed); a frame freed on another thread than the one that made it
// joins that thread's lists. A thread's lists are handed back to the heap
// when it ends.
namespace {
constexpr std::size_t pool_granule = 64;
constexpr std::size_t pool_classes = 64; // frames up to 4 KiB are pooled

struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    std::array<FreeFrame*, pool_classes> lists{};
    ~FramePool();
};

// Trivially destructible, so still readable while the thread's other
// thread-locals (and, on the main thread, statics) are torn down: a frame
// freed after the pool is gone goes straight back to the heap.
thread_local bool pool_closed = false;
thread_local FramePool pool;

FramePool::~FramePool() {
    pool_closed = true;
    for (FreeFrame*& head : lists)
        while (head) {
            FreeFrame* f = head;
            head = f->next;
            ::operator delete(f);
        }
}

std::size_t size_class(std::size_t size) { return (size + pool_granule - 1) / pool_granule; }
} // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t c = size_class(size);
    if (c >= pool_classes || pool_closed) return ::operator new(c * pool_granule);
    FreeFrame*& head = pool.lists[c];
    if (head) {
        FreeFrame* f = head;
        head = f->next;
        return f;
    }
    return ::operator new(c * pool_granule);
}

void Sequence::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = size_class(size);
    if (c >= pool_classes || pool_closed) {
        ::operator delete(p);
        return;
    }
    auto* f = static_cast<FreeFrame*>(p);
    f->next = pool.lists[c];
    pool.lists[c] = f;
}

// ---- handle ---------------------------------------------------------------
void SequenceHandle::stop() {
    if (scheduler_) scheduler_->stop(id_);
}

bool SequenceHandle::running() const { return scheduler_ && scheduler_->running(id_); }

// ---- scheduler ------------------------------------------------------------
Scheduler::~Scheduler() {
    for (auto& s : slots_)
        if (s.handle) s.handle.destroy();
}

Scheduler::Slot* Scheduler::find(std::uint64_t id) {
    for (auto& s : slots_)
        if (s.id == id) return &s;
    return nullptr;
}

SequenceHandle Scheduler::start(Component& owner, Sequence sequence, double now, std::int64_t frame) {
    auto h = sequence.release();
    if (!h) return {};
    const std::uint64_t id = next_id_++;
    // Slots are only ever appended outside collect(), so this index stays
    // valid while the first run starts further sequences.
    const std::size_t index = slots_.size();
    slots_.push_back(Slot{h, &owner, id, now, frame, false});
    ++owner.sequence_count_;
    h.resume();
    after_resume(index, now, frame);
    return SequenceHandle(this, id);
}

void Scheduler::after_resume(std::size_t index, double now, std::int64_t frame) {
    Slot& s = slots_[index];
    auto& promise = s.handle.promise();
    if (promise.error) {
        std::exception_ptr error = std::exchange(promise.error, nullptr);
        if (!s.stopped) {
            s.stopped = true;
            ++stopped_count_;
        }
        if (error_sink_) error_sink_(error_context_, *s.owner, error);
        return;
    }
    if (s.handle.done()) {
        if (!s.stopped) {
            s.stopped = true;
            ++stopped_count_;
        }
        return;
    }
    s.resume_at = now + promise.wait;
    s.resume_frame = frame + 1;
}

void Scheduler::run_due(double now, std::int64_t frame) {
    // Game time is summed from float frame times; a little slack keeps a
    // 2 s wait at 50 frames per second from slipping a frame.
    constexpr double slack = 1e-6;
    const std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Slot& s = slots_[i];
        if (s.stopped || s.resume_frame > frame || s.resume_at > now + slack) continue;
        s.handle.resume();
        after_resume(i, now, frame);
    }
    if (stopped_count_) collect();
}

void Scheduler::stop(std::uint64_t id) {
    if (Slot* s = find(id); s && !s->stopped) {
        s->stopped = true;
        ++stopped_count_;
    }
}

void Scheduler::stop_owner(Component& owner) {
    if (owner.sequence_count_ == 0) return;
    for (auto& s : slots_)
        if (s.owner == &owner && !s.stopped) {
            s.stopped = true;
            ++stopped_count_;
        }
}

void Scheduler::stop_all() {
    for (auto& s : slots_)
        if (!s.stopped) {
            s.stopped = true;
            ++stopped_count_;
        }
}

bool Scheduler::running(std::uint64_t id) const {
    for (const auto& s : slots_)
        if (s.id == id) return !s.stopped;
    return false;
}

void Scheduler::collect() {
    if (!stopped_count_) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.stopped) {
            --s.owner->sequence_count_;
            s.handle.destroy();
        } else {
            slots_[out++] = s;
        }
    }
    slots_.resize(out);
    stopped_count_ = 0;
}

} // namespace engine
