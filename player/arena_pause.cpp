#include "player/arena_pause.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "player/player_death.h"

void arena_pause::on_start() { pause_panel->set_active(false); }

void arena_pause::on_frame() {
    // While the panel shows, Escape is its way back (the UI presses Resume).
    if (input().key_down(engine::KeyCode::Escape) && !pause_panel->active_self()) Pause();
}

void arena_pause::Pause() {
    if (time().suspended() || !time().running()) return; // an advert, or already stopped
    if (death != nullptr && death->died) return;
    pause_panel->set_active(true);
    time().set_time_scale(0.f);
    input().set_cursor_visible(true);
}

void arena_pause::Resume() {
    if (!pause_panel->active_self()) return;
    pause_panel->set_active(false);
    time().set_time_scale(1.f);
    input().set_cursor_visible(false); // the controller plays with the cursor hidden
}

ENGINE_COMPONENT(arena_pause, "arena_pause") {
    t.field("pause_panel", &arena_pause::pause_panel);
    t.field("death", &arena_pause::death);
    t.operation("Pause", &arena_pause::Pause);
    t.operation("Resume", &arena_pause::Resume);
}
