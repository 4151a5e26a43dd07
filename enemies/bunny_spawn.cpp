#include "enemies/bunny_spawn.h"

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"

void bunny_spawn::on_physics_step() {
    spawn_ticks_current -= 1;
    if (!start_bunny_spawn || spawn_ticks_current >= 0 || in_spawn) return;
    spawn_ticks_current = spawn_ticks;
    engine::GameObject& me = game_object();
    if (me.child_count() == 0) {
        // A scene error: said once, and the countdown goes on.
        if (!no_points_logged_)
            log().error(fmt::format("bunny_spawn on '{}' has no spawn points (children)", me.path()));
        no_points_logged_ = true;
        return;
    }
    const int i = random().range(0, static_cast<int>(me.child_count()));
    engine().instantiate(killer_bunny, me.child(static_cast<std::size_t>(i))->position(), me.rotation());
}

ENGINE_COMPONENT(bunny_spawn, "bunny_spawn") {
    t.field("start_bunny_spawn", &bunny_spawn::start_bunny_spawn);
    t.field("killer_bunny", &bunny_spawn::killer_bunny);
    t.field("spawn_ticks", &bunny_spawn::spawn_ticks);
    t.field("spawn_ticks_current", &bunny_spawn::spawn_ticks_current);
    t.field("in_spawn", &bunny_spawn::in_spawn);
}
