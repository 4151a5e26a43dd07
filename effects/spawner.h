#pragma once
// spawner: places one object at start-up, the first template at the first
// location, unrotated.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/template_ref.h"

class spawner : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> spawnLocations;
    std::vector<engine::TemplateRef> whatToSpawnPrefab;

    void on_start() override;
};
