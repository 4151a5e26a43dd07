#pragma once
// MatchCalls: how the first-person framework and the inventory package's NPC
// enemies reach the game's match logic. The platform never includes a game
// header; the game registers, once (at static initialisation), how to make
// the table for an engine, and each engine's framework makes its own when
// the engine is built, so two engines in one process (tests) never reach
// each other's match components. An entry left empty does nothing, and so
// does a call whose instance is missing from that engine's scene.
#include <functional>

namespace engine {
class Engine;
}

namespace fps {

struct MatchCalls {
    // The player is dead (called every frame while it is).
    std::function<void()> game_over;
    // A killing hit or a dying NPC: pays for one kill.
    std::function<void()> enemy_killed;
    // Every frame of a dead enemy (or a dying deathmatch NPC): queues a respawn.
    std::function<void()> enemy_dead;
    // A dying counted NPC: one fewer enemy to kill in this level.
    std::function<void()> counted_enemy_died;
    // A head-shot kill whose slow-motion draw succeeded.
    std::function<void()> head_shot;
};

// The game's maker of an engine's table; one per program (a second one
// replaces the first). Without one, every table is empty.
using MatchCallsMaker = MatchCalls (*)(engine::Engine& engine);
bool register_match_calls(MatchCallsMaker make);
// A new table for `engine`, made by the registered maker.
MatchCalls make_match_calls(engine::Engine& engine);

// The engine's table (its framework's); a test may replace it whole.
MatchCalls& match_calls(engine::Engine& engine);

// Shorthands that do nothing when the entry is empty.
void call_game_over(engine::Engine& engine);
void call_enemy_killed(engine::Engine& engine);
void call_enemy_dead(engine::Engine& engine);
void call_counted_enemy_died(engine::Engine& engine);
void call_head_shot(engine::Engine& engine);

} // namespace fps
