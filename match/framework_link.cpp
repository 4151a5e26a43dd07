// Connects the first-person framework and the inventory package's NPC
// enemies to the match logic: each engine's calls land on the static
// instances, when those belong to that engine.
// A missing instance makes the call do nothing; an error inside the match
// component is logged as that component's and the caller goes on.
#include "match/enemy_left.h"
#include "match/game_manager.h"
#include "match/score_script.h"
#include "match/zombies_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/saturating.h"
#include "packages/fps/match_calls.h"

namespace {

// Only the instance of the engine that called: a test's second engine never
// reaches the first one's match components through the shared static.
template <class T, class F>
void on_instance(engine::Engine& caller, const engine::Ref<T>& instance, F&& f) {
    if (T* t = instance.get(); t && &t->engine() == &caller) caller.guarded(*t, [&] { f(*t); });
}

fps::MatchCalls make_calls(engine::Engine& e) {
    fps::MatchCalls calls;
    calls.game_over = [&e] { on_instance(e, GameManager::instance, [](GameManager& g) { g.GameOver(); }); };
    calls.enemy_killed = [&e] { on_instance(e, ScoreScript::instance, [](ScoreScript& s) { s.NewRandomObject(); }); };
    calls.enemy_dead = [&e] {
        on_instance(e, ZombiesManager::instance, [](ZombiesManager& z) { z.ZombieDied(true); });
    };
    calls.counted_enemy_died = [&e] {
        on_instance(e, EnemyLeft::instance,
                    [](EnemyLeft& l) { l.myenemiesleft = engine::saturating_sub(l.myenemiesleft, 1); });
    };
    calls.head_shot = [&e] { on_instance(e, ScoreScript::instance, [](ScoreScript& s) { s.HeadsShot(); }); };
    return calls;
}

[[maybe_unused]] const bool linked = fps::register_match_calls(&make_calls);

} // namespace
