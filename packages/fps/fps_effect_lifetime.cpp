/*
 * Schedules the removal of its own object when it starts, with the delay taken from scene data.
 */
#include "packages/fps/fps_effect_lifetime.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"

namespace fps {

void FpsEffectLifetime::on_start() { engine().destroy(game_object(), seconds); }

} // namespace fps

ENGINE_COMPONENT(fps::FpsEffectLifetime, "FpsEffectLifetime") { t.field("seconds", &fps::FpsEffectLifetime::seconds); }
