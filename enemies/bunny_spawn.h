#pragma once
// bunny_spawn: creates a monster every spawn_ticks + 1 physics steps at a
// random child of its object (each child is a spawn point), with the
// spawner's rotation. The countdown runs whether spawning is on or not.
//
// max_living caps the monsters of this spawner alive at once: with that many
// alive, a due spawn waits (the countdown stays run out) and happens in the
// first physics step after one of them has died. 0 means no cap, as scenes
// without the field have always played. With a cap, the spawner has its
// monsters made at start-up (pooled, kept out of play until spawned), so play
// makes none.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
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
    // Most monsters of this spawner alive at once; 0 (the default): no cap.
    int max_living = 0;

    void on_start() override;
    void on_physics_step() override;

    // Monsters this spawner made that are alive: not removed and, for a
    // killer_bunny, not dead (a fallen body no longer counts).
    int living() const;

private:
    bool no_points_logged_ = false;
    // What this spawner made, kept only while a cap is set (at most
    // max_living entries, reused in place).
    std::vector<engine::Ref<engine::GameObject>> made_;
};
