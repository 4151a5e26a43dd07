#pragma once
// LevelObjective: tells the player what ends the level he is in. It sits on
// each level's `Objective` object, so only the level LevelManager activates
// starts it. The scene generator writes its texts from the level table (the
// goal is made from the level's kind and numbers), so the table stays the one
// source. At start-up a banner names the level and its goal for
// `bannerSeconds` of game time (long enough to read, short enough not to sit
// over the first fight; a pause holds it), then it makes way for a small line
// that stays with the HUD counters for the whole level. The briefing panel
// ("?") gets the level's own briefing.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class LevelObjective : public engine::Component {
public:
    // Fields, in scene order.
    std::string title;     // e.g. "LEVEL 3 - SURVIVAL"
    std::string objective; // e.g. "Survive 60 s"
    std::string briefing;  // the level's briefing line
    engine::Ref<engine::GameObject> banner;
    engine::Ref<engine::Text> bannerTitle;
    engine::Ref<engine::Text> bannerText;
    engine::Ref<engine::Text> objectiveLine; // its object is shown once the banner goes
    engine::Ref<engine::Text> briefingText;  // may be unset
    float bannerSeconds = 4.f;               // game seconds

    void on_start() override;

private:
    engine::Sequence hideBanner();
};
