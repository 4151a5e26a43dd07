#pragma once
// StopRequest: "the run is ending", for loops that can run long inside one
// frame or one load (a navigation mesh build, the scene builder, physics
// catching up). Such a loop checks requested() every so often and ends
// early, leaving nothing half made; the frame loop then stops the normal
// way, so the preference store is flushed.
//
// Each engine has one (Engine::stop_request()); the game's own quit
// (Device::quit, closing the window) sets it. SIGINT, SIGTERM and SIGHUP set
// the process's one through request_process_stop(), which every engine's
// request also reports, so a signal that comes before any engine exists is
// seen by the first one made. Reading and setting are lock-free atomics: safe
// from any thread and from a signal handler.
#include <atomic>

namespace engine {

// Sets the process's stop request; `signal` is the signal that asked (a
// positive number). Async-signal-safe.
void request_process_stop(int signal) noexcept;
// The signal that asked the process to stop, 0 when none has.
int process_stop_signal() noexcept;
// "SIGINT", "SIGTERM", "SIGHUP" (the stop signals), else "a signal".
const char* stop_signal_name(int signal) noexcept;
// SIGINT, SIGTERM and SIGHUP call request_process_stop (SIGINT and SIGHUP
// stay ignored when the process was started with them ignored, as nohup
// does); SIGPIPE is ignored.
// The game executable calls it first thing, before anything can take long.
void install_stop_signal_handlers();

class StopRequest {
public:
    StopRequest() = default;
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // Asks this engine's loops to end (the game quits, a test).
    void request() noexcept { own_.store(true, std::memory_order_relaxed); }
    // Cleared by tests that go on with the same engine; a process stop stays.
    void clear() noexcept { own_.store(false, std::memory_order_relaxed); }
    // True once this engine or the process has been asked to stop. Cheap
    // enough for an inner loop (two relaxed loads).
    bool requested() const noexcept {
        return own_.load(std::memory_order_relaxed) || process_stop_signal() != 0;
    }

private:
    std::atomic<bool> own_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

} // namespace engine
