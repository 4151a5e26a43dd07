/*
 * Pays coins for kills and keeps the display equal to the stored score. The preference store holds
 * the true value: `score` is read from it at the start and on every frame, so a change made only
 * to the field is lost on the next one. NewRandomObject swaps the popup and then pays through
 * Coinsadd.
 */
#include "match/score_script.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/text.h"
#include "state/saved_keys.h"

engine::Ref<ScoreScript> ScoreScript::instance;

void ScoreScript::on_start() {
    instance = *this;
    score = prefs().get_int(key::score);
    show();
}

void ScoreScript::on_frame() {
    score = prefs().get_int(key::score);
    show();
}

void ScoreScript::show() { textScore->text = std::to_string(score); }

void ScoreScript::NewRandomObject() {
    if (scoreobjects.empty()) throw engine::MissingReference("ScoreScript has no kill popups (scoreobjects is empty)");
    // The upper bound is excluded, so five popups give an index from 0 to 4.
    const int a = random().range(0, static_cast<int>(scoreobjects.size()));
    // A popup index the scene changed past the list's end hides nothing.
    if (curentindex >= 0 && curentindex < static_cast<int>(scoreobjects.size()))
        scoreobjects[curentindex]->set_active(false);
    curentindex = a;
    // Showing comes after hiding, so drawing the same popup twice running leaves it visible.
    scoreobjects[a]->set_active(true);
    Coinsadd();
}

void ScoreScript::Coinsadd() {
    const int c = random().range(100, 200);
    score = engine::saturating_add(score, c);
    currentscore = c;
    show();
    // Without this write the next on_frame would put the old total back.
    prefs().set_int(key::score, score);
    currentscore = 0;
}

void ScoreScript::HeadsShot() { HeadShot->set_active(true); }

ENGINE_COMPONENT(ScoreScript, "ScoreScript") {
    t.field("scoreobjects", &ScoreScript::scoreobjects);
    t.field("curentindex", &ScoreScript::curentindex);
    t.field("score", &ScoreScript::score);
    t.field("currentscore", &ScoreScript::currentscore);
    t.field("textScore", &ScoreScript::textScore);
    t.field("HeadShot", &ScoreScript::HeadShot);
    t.operation("NewRandomObject", &ScoreScript::NewRandomObject);
    t.operation("Coinsadd", &ScoreScript::Coinsadd);
    t.operation("HeadsShot", &ScoreScript::HeadsShot);
}
