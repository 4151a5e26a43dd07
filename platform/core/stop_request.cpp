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

const char* stop_signal_name(int signal) noexcept {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void install_stop_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Restarted system calls: a read or write in flight finishes rather than
    // failing half done; the loops see the request at their next check.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // Started under nohup (SIGHUP ignored) or in the background of a
        // script (SIGINT ignored), the one who started us asked for that
        // signal not to stop the game: keep it so.
        struct sigaction was {};
        if (sig != SIGTERM && sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    // A closed pipe on the log (a pager quit, a closed terminal) is an error
    // to the writer, not the end of the game before it saves.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace engine
