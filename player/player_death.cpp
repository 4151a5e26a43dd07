#include "player/player_death.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "packages/fps/hit_feedback.h"
#include "player/polygon_fps_controller.h"

void player_death::on_start() {
    last_health_ = start_health_ = player->player_health;
    if (hurt_flash) hurt_flash->set_active(false);
}

void player_death::on_frame() {
    if (died) return;
    const int health = player->player_health;
    if (health < last_health_ && hurt_flash) {
        hurt_flash->set_active(true);
        flash_left_ = flash_seconds;
    }
    last_health_ = health;
    if (feedback) feedback->set_health(health, start_health_);
    if (flash_left_ > 0.f) {
        // Real time: the veil is for the eye and must not hang on under a pause.
        flash_left_ -= time().unscaled_frame_time();
        if (flash_left_ <= 0.f && hurt_flash) hurt_flash->set_active(false);
    }
    if (health > 0) return;
    died = true;
    // The last bite lands in a frame hook, after this frame's steps: the HUD
    // shows it now, since no step runs in stopped time.
    player->update_texts();
    flash_left_ = 0.f;
    if (hurt_flash) hurt_flash->set_active(false);
    if (death_clip)
        if (auto* source = player->game_object().get_component<engine::AudioSource>(); source && source->is_active_and_enabled())
            source->play_one_shot(death_clip);
    death_panel->set_active(true);
    time().set_time_scale(0.f);
    input().set_cursor_visible(true);
    log().info("Player died");
}

ENGINE_COMPONENT(player_death, "player_death") {
    t.field("player", &player_death::player);
    t.field("hurt_flash", &player_death::hurt_flash);
    t.field("flash_seconds", &player_death::flash_seconds);
    t.field("death_panel", &player_death::death_panel);
    t.field("died", &player_death::died);
    t.field("feedback", &player_death::feedback);
    t.field("death_clip", &player_death::death_clip);
}
