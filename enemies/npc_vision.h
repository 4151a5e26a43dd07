#pragma once
// NPCVision: an enemy's sense of sight. Every `visibilityCheckInterval`
// seconds (read once, when the loop starts; the first check at start-up) it
// decides whether the player is strictly within half of `FOV` from the
// enemy's forward axis and the first thing a ray of `detectionRange` toward
// it meets is the player. A ray that meets nothing keeps the last answer.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "packages/inventory/sight.h"

namespace engine {
class GameObject;
}

class NPCVision : public engine::Component, public inventory::Sight {
public:
    // Fields, in scene order.
    float visibilityCheckInterval = 0.1f; // seconds
    float FOV = 100.f;                    // degrees, the whole field of view
    float detectionRange = 30.f;          // metres
    engine::Ref<engine::GameObject> player;
    bool isPlayerVisible = false;
    engine::vec3 lastPlayerPosition{0.f};

    void on_start() override;
    engine::Sequence VisibilityCheck(float visibilityCheckInterval);

    bool player_visible() const override { return isPlayerVisible; }
    engine::vec3 last_player_position() const override { return lastPlayerPosition; }

private:
    void check();
};

// Whether `to_player` lies strictly inside half of `fov` degrees from `forward`.
bool within_field_of_view(engine::vec3 forward, engine::vec3 to_player, float fov);
