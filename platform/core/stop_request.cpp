#include "platform/core/stop_request.h"

#include <csignal>

namespace engine {

namespace {
std::atomic<int> process_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void on_stop_signal(int sig) { request_process_stop(sig); }
} // namespace

void request_process_stop(int signal) noexcept {
    // The first signal names the stop; a second one does not change the exit code.
    int none = 0;
    process_signal.compare_exchange_strong(none, signal > 0 ? signal : SIGTERM, std::memory_order_relaxed);
}

int process_stop_signal() noexcept { return process_signal.load(std::memory_order_relaxed); }

void install_stop_signal_handlers() {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

} // namespace engine
