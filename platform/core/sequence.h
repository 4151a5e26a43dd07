#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence lateStart() { co_await wait_seconds(2); load(); }
//   start_sequence(lateStart());
//
// Starting one runs it at once up to its first wait. Waits count game time,
// so at a game-time scale of 0 they do not advance; a wait of 0 (or
// next_frame()) resumes in the next frame. A sequence stops when its owner
// asks, when the owner's object is deactivated or destroyed, never because
// the component was merely disabled. Frames come from a pool once it is warm
// (one per thread).
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Scheduler;

class Sequence {
public:
    struct promise_type {
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        float wait = 0.f; // seconds asked by the last co_await; 0 = next frame
        std::exception_ptr error;
    };
    using handle_type = std::coroutine_handle<promise_type>;

    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Sequence() {
        if (h_) h_.destroy();
    }
    handle_type release() { return std::exchange(h_, {}); }

private:
    explicit Sequence(handle_type h) : h_(h) {}
    handle_type h_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::handle_type h) const noexcept { h.promise().wait = seconds > 0.f ? seconds : 0.f; }
    void await_resume() const noexcept {}
};

// Waits `seconds` of game time; 0 waits for the next frame.
inline WaitSeconds wait_seconds(float seconds) { return {seconds}; }
inline WaitSeconds next_frame() { return {0.f}; }

// Names one started sequence; stopping a finished one does nothing.
class SequenceHandle {
public:
    SequenceHandle() = default;
    SequenceHandle(Scheduler* s, std::uint64_t id) : scheduler_(s), id_(id) {}
    void stop();
    bool running() const;
    explicit operator bool() const { return running(); }

private:
    Scheduler* scheduler_ = nullptr;
    std::uint64_t id_ = 0;
};

// Owns every running sequence of one engine. Resumption runs in the
// timed-sequence phase of the frame.
class Scheduler {
public:
    // Reports an exception that escaped a sequence (the engine logs it).
    using ErrorSink = void (*)(void* context, Component& owner, std::exception_ptr error);

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    ~Scheduler();

    void set_error_sink(ErrorSink sink, void* context) {
        error_sink_ = sink;
        error_context_ = context;
    }

    SequenceHandle start(Component& owner, Sequence sequence, double now, std::int64_t frame);
    // Resumes every sequence whose wait is over.
    void run_due(double now, std::int64_t frame);
    void stop(std::uint64_t id);
    void stop_owner(Component& owner);
    void stop_all();
    bool running(std::uint64_t id) const;
    // Frees the frames of stopped and finished sequences.
    void collect();
    std::size_t count() const { return slots_.size(); }

private:
    struct Slot {
        Sequence::handle_type handle;
        Component* owner;
        std::uint64_t id;
        double resume_at;
        std::int64_t resume_frame;
        bool stopped;
    };
    // After a resume: schedule the next wait or retire the slot.
    void after_resume(std::size_t index, double now, std::int64_t frame);
    Slot* find(std::uint64_t id);

    std::vector<Slot> slots_;
    std::uint64_t next_id_ = 1;
    std::size_t stopped_count_ = 0;
    ErrorSink error_sink_ = nullptr;
    void* error_context_ = nullptr;
};

} // namespace engine
