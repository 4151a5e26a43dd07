// Connects the first-person framework and the inventory package's NPC
// enemies to the match logic: their calls land on the static instances.
// A missing instance makes the call do nothing; an error inside the match
// component is logged as that component's and the caller goes on.
#include "match/enemy_left.h"
#include "match/game_manager.h"
#include "match/score_script.h"
#include "match/zombies_manager.h"
#include "platform/core/engine.h"
#include "platform/core/saturating.h"
#include "platform/fps/match_calls.h"

namespace {

template <class T, class F>
void on_instance(const engine::Ref<T>& instance, F&& f) {
    if (T* t = instance.get()) t->engine().guarded(*t, [&] { f(*t); });
}

const bool linked = [] {
    fps::MatchCalls calls;
    calls.game_over = [] { on_instance(GameManager::instance, [](GameManager& g) { g.GameOver(); }); };
    calls.enemy_killed = [] { on_instance(ScoreScript::instance, [](ScoreScript& s) { s.NewRandomObject(); }); };
    calls.enemy_dead = [] { on_instance(ZombiesManager::instance, [](ZombiesManager& z) { z.ZombieDied(true); }); };
    calls.counted_enemy_died = [] {
        on_instance(EnemyLeft::instance,
                    [](EnemyLeft& e) { e.myenemiesleft = engine::saturating_sub(e.myenemiesleft, 1); });
    };
    calls.head_shot = [] { on_instance(ScoreScript::instance, [](ScoreScript& s) { s.HeadsShot(); }); };
    fps::set_match_calls(std::move(calls));
    return true;
}();

} // namespace
