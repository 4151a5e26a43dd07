/*
 * Holds one process-wide maker function, while the tables it makes belong to each engine's
 * framework; the shorthands fetch the table anew on each call, so one replaced during a run takes
 * effect at the next call.
 */
#include "packages/fps/match_calls.h"

#include "packages/fps/fps_framework.h"

namespace fps {

namespace {
// Set once, by the game's static initialiser; read when an engine is built.
MatchCallsMaker& maker() {
    // Living inside the function, the pointer is ready whichever file's static initialiser
    // registers first.
    static MatchCallsMaker m = nullptr;
    return m;
}
void call(const std::function<void()>& f) {
    if (f) f();
}
} // namespace

bool register_match_calls(MatchCallsMaker make) {
    maker() = make;
    return true;
}

MatchCalls make_match_calls(engine::Engine& engine) { return maker() ? maker()(engine) : MatchCalls{}; }

MatchCalls& match_calls(engine::Engine& engine) { return framework(engine).match_calls; }

void call_game_over(engine::Engine& e) { call(match_calls(e).game_over); }
void call_enemy_killed(engine::Engine& e) { call(match_calls(e).enemy_killed); }
void call_enemy_dead(engine::Engine& e) { call(match_calls(e).enemy_dead); }
void call_counted_enemy_died(engine::Engine& e) { call(match_calls(e).counted_enemy_died); }
void call_head_shot(engine::Engine& e) { call(match_calls(e).head_shot); }

} // namespace fps
