#pragma once
// MissionUI: opens and closes the level briefing panel.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class MissionUI : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::Text> txtMission;
    engine::Ref<engine::GameObject> panelMission;
    std::vector<std::string> missions;

    void btnOpenBriefing();
    void btnCloseBriefing();
};
