/*
 * Fills in the level's texts at start-up, then swaps the banner for the small objective line. Both
 * carry the same objective text, and one is hidden while the other shows, so the goal appears once
 * at a time.
 */
#include "match/level_objective.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

void LevelObjective::on_start() {
    // The one reference that may be unset; the others are used without a check.
    if (briefingText) briefingText->text = briefing;
    objectiveLine->text = objective;
    objectiveLine->game_object().set_active(false);
    bannerTitle->text = title;
    bannerText->text = objective;
    banner->set_active(true);
    start_sequence(hideBanner());
}

engine::Sequence LevelObjective::hideBanner() {
    co_await engine::wait_seconds(bannerSeconds);
    banner->set_active(false);
    objectiveLine->game_object().set_active(true);
}

ENGINE_COMPONENT(LevelObjective, "LevelObjective") {
    t.field("title", &LevelObjective::title);
    t.field("objective", &LevelObjective::objective);
    t.field("briefing", &LevelObjective::briefing);
    t.field("banner", &LevelObjective::banner);
    t.field("bannerTitle", &LevelObjective::bannerTitle);
    t.field("bannerText", &LevelObjective::bannerText);
    t.field("objectiveLine", &LevelObjective::objectiveLine);
    t.field("briefingText", &LevelObjective::briefingText);
    t.field("bannerSeconds", &LevelObjective::bannerSeconds);
}
