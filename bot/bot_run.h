#pragma once
// The `fps --bot` loop: the bot looks and feeds the input before every
// frame. Headless, frames of the bot's fixed length run back to back (game
// time is what counts, not the wall clock); in a window each frame waits for
// its moment, so a person can watch the bot play.
#include <iosfwd>

#include "bot/bot_player.h"

namespace engine {
class Engine;
} // namespace engine

namespace bot {

// Plays until the bot is done, the game quits or a stop is asked for; the
// exit code: 0 when every level was won, 1 when one was not.
int run_bot(engine::Engine& e, bool in_window, const BotOptions& options, std::ostream& out);

} // namespace bot
