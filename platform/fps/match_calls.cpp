/*
 * Holds the one table of match callbacks and forwards each shorthand to its entry.
 */
#include "platform/fps/match_calls.h"

namespace fps {

namespace {
MatchCalls& table() {
    // Built on first use, so static initialisers elsewhere can fill it whatever order they run in.
    static MatchCalls calls;
    return calls;
}
void call(const std::function<void()>& f) {
    if (f) f();
}
} // namespace

void set_match_calls(MatchCalls calls) { table() = std::move(calls); }
const MatchCalls& match_calls() { return table(); }

void call_game_over() { call(table().game_over); }
void call_enemy_killed() { call(table().enemy_killed); }
void call_enemy_dead() { call(table().enemy_dead); }
void call_counted_enemy_died() { call(table().counted_enemy_died); }
void call_head_shot() { call(table().head_shot); }

} // namespace fps
