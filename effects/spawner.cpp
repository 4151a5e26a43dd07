/*
 * Makes one object in on_start; later entries of either list are not used.
 */
#include "effects/spawner.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"

void spawner::on_start() {
    // Calling front() on an empty vector is undefined, so both lists are tested first.
    if (spawnLocations.empty() || whatToSpawnPrefab.empty()) {
        log().error("spawner on '" + game_object().path() + "' needs a location and a template");
        return;
    }
    engine().instantiate(whatToSpawnPrefab.front(), spawnLocations.front()->position(), engine::quat_identity);
}

ENGINE_COMPONENT(spawner, "spawner") {
    t.field("spawnLocations", &spawner::spawnLocations);
    t.field("whatToSpawnPrefab", &spawner::whatToSpawnPrefab);
}
