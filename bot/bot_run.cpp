/*
 * Drives the bot and the engine in turn, one before_frame() and then one fixed-length step a pass,
 * until the player finishes or a stop is asked for.
 */
#include "bot/bot_run.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/core/stop_request.h"
#include "platform/device/device.h"

namespace bot {

int run_bot(engine::Engine& e, bool in_window, const BotOptions& options, std::ostream& out) {
    BotPlayer player(e, options, out);
    using clock = std::chrono::steady_clock;
    const auto frame_length =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(options.frame_seconds));
    auto next_frame = clock::now();
    while (!player.finished()) {
        if (e.device().quit_requested() || engine::process_stop_signal()) {
            out << "bot: stopped\n";
            break;
        }
        player.before_frame();
        e.step(options.frame_seconds);
        if (in_window) {
            next_frame += frame_length;
            const auto now = clock::now();
            // With 20 ms frames, 15 ms late keeps the schedule and catches up; 25 ms late restarts
            // it from now, so a long stall brings no burst of unpaced frames.
            if (now - next_frame > frame_length) next_frame = now;
            std::this_thread::sleep_until(next_frame);
        }
    }
    out.flush();
    return player.finished() ? player.exit_code() : 1;
}

} // namespace bot
