/*
 * Keeps an enemy's answer to whether it sees the player up to date from a repeating sequence
 * instead of every frame. Start-up looks the player up by tag, then starts the loop; each round
 * does the cheap angle test first and casts a ray only for a player who passes it.
 */
#include "enemies/npc_vision.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"

bool within_field_of_view(engine::vec3 forward, engine::vec3 to_player, float fov) {
    const float lf = glm::length(forward), lv = glm::length(to_player);
    // A zero vector has no direction, so a player exactly at the enemy's position counts as
    // outside the view.
    if (lf <= 0.f || lv <= 0.f) return false;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN.
    const float c = std::clamp(glm::dot(forward, to_player) / (lf * lv), -1.f, 1.f);
    const float angle = glm::degrees(std::acos(c));
    // With fov 100 the limit is 50 degrees to either side: 49 passes, exactly 50 fails.
    return angle < fov * 0.5f;
}

void NPCVision::on_start() {
    if (engine::GameObject* p = engine().find_with_tag("Player")) player = *p;
    else log().warning(game_object().path() + ": NPCVision finds no object tagged Player; it sees nothing");
    start_sequence(VisibilityCheck(visibilityCheckInterval));
}

engine::Sequence NPCVision::VisibilityCheck(float interval) {
    for (;;) {
        check();
        co_await engine::wait_seconds(interval);
    }
}

void NPCVision::check() {
    engine::GameObject* p = player.get();
    if (!p) return; // nothing to look at
    const engine::vec3 from = game_object().position();
    const engine::vec3 v = p->position() - from;
    if (!within_field_of_view(game_object().forward(), v, FOV)) {
        // lastPlayerPosition stays as it was, still holding the place of the last sighting.
        isPlayerVisible = false;
        return;
    }
    engine::RaycastHit hit;
    if (!engine::raycast(engine(), from, v, hit, detectionRange)) return;
    if (hit.body_object && hit.body_object->compare_tag("Player")) {
        isPlayerVisible = true;
        lastPlayerPosition = p->position();
    } else {
        isPlayerVisible = false;
    }
}

ENGINE_COMPONENT(NPCVision, "NPCVision") {
    t.field("visibilityCheckInterval", &NPCVision::visibilityCheckInterval);
    t.field("FOV", &NPCVision::FOV);
    t.field("detectionRange", &NPCVision::detectionRange);
    t.field("player", &NPCVision::player);
    t.field("isPlayerVisible", &NPCVision::isPlayerVisible);
    t.field("lastPlayerPosition", &NPCVision::lastPlayerPosition);
}
