#pragma once
// bunny_spawn: creates a monster every spawn_ticks + 1 physics steps at a
// random child of its object (each child is a spawn point), with the
// spawner's rotation. The countdown runs whether spawning is on or not.
#include "platform/core/component.h"
#include "platform/core/template_ref.h"

class bunny_spawn : public engine::Component {
public:
    bool start_bunny_spawn = false;
    engine::TemplateRef killer_bunny;
    // Countdown start, in physics steps.
    int spawn_ticks = 0;
    int spawn_ticks_current = 0;
    // While set, spawning is held.
    bool in_spawn = false;

    void on_physics_step() override;

private:
    bool no_points_logged_ = false;
};
