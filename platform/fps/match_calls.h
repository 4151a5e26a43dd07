#pragma once
// MatchCalls: how the first-person framework and the inventory package's NPC
// enemies reach the game's match logic. The platform never includes a game
// header; the game fills this table once (at static initialisation) with
// calls on its components' static instances. An entry left empty does
// nothing, and so does a call whose instance is missing from the scene.
#include <functional>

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

void set_match_calls(MatchCalls calls);
const MatchCalls& match_calls();

// Shorthands that do nothing when the entry is empty.
void call_game_over();
void call_enemy_killed();
void call_enemy_dead();
void call_counted_enemy_died();
void call_head_shot();

} // namespace fps
