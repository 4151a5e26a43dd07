#pragma once
// ScoreScript: pays 100 to 199 coins into "score" per kill, shows a random
// kill popup per kill and the head-shot popup on request, and keeps the coin
// display in step with "score" every frame.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

class ScoreScript : public engine::Component {
public:
    // Fields, in scene order.
    std::vector<engine::Ref<engine::GameObject>> scoreobjects;
    int curentindex = 0;
    int score = 0;
    int currentscore = 0;
    engine::Ref<engine::Text> textScore;
    engine::Ref<engine::GameObject> HeadShot;
    static engine::Ref<ScoreScript> instance;

    void on_start() override;
    void on_frame() override;

    void NewRandomObject();
    void Coinsadd();
    void HeadsShot();

private:
    void show();
};
