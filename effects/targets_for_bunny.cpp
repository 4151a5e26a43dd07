/*
 * Lets objects add themselves to the shared target list that killer_bunny copies and sorts.
 */
#include "effects/targets_for_bunny.h"

#include "platform/core/registry.h"

void targets_for_bunny::Add_Target(engine::GameObject& me) { bunny_targets.emplace_back(me); }

ENGINE_COMPONENT(targets_for_bunny, "targets_for_bunny") { t.field("bunny_targets", &targets_for_bunny::bunny_targets); }
