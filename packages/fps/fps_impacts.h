#pragma once
// FpsImpacts: the framework's ready-made impact effects, one ring of scene
// objects per kind of surface (each a ParticleSystem, with an AudioSource
// for its sound if it has one). A shot's ray that lands calls show(): the
// next object of the kind moves to the point, faces back along the normal
// and plays. Nothing is created per shot; a ring reused while its effect
// still plays just starts it again.
//
// Kinds: flesh (something that takes damage), ground (a surface facing up),
// wall (anything else).
#include <cstddef>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace fps {

enum class Surface { flesh, ground, wall };

// The kind of an impact: flesh when the thing hit takes damage, ground for a
// surface whose normal is within about 45 degrees of straight up, else wall.
Surface surface_of(bool takes_damage, engine::vec3 normal);

class FpsImpacts : public engine::Component {
public:
    // Fields, in scene order.
    std::vector<engine::Ref<engine::GameObject>> flesh;
    std::vector<engine::Ref<engine::GameObject>> ground;
    std::vector<engine::Ref<engine::GameObject>> wall;
    int shown = 0; // effects played, for scenarios

    static engine::Ref<FpsImpacts> instance; // the newest started

    void on_start() override;
    void show(Surface kind, engine::vec3 point, engine::vec3 normal);

private:
    std::size_t next_[3] = {0, 0, 0};
};

} // namespace fps
