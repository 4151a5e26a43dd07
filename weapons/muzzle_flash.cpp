/*
 * Animates a short flash by rewriting its scale each frame. on_start derives the first growth and
 * shrink scales, and on_frame spends increase_time, then decrease_time, then destroys the object.
 * Both step sizes must be positive, or their budgets never run down.
 */
#include "weapons/muzzle_flash.h"

#include "platform/engine/engine.h"

void muzzle_flash::on_start() {
    const engine::vec3 s = game_object().local_scale();
    // Both scales count from the starting scale: at 1 with steps 0.5 and 0.25, growth begins at
    // 1.5 and shrinking at 1.25.
    scale_increase = s + engine::vec3(step_size_increase);
    scale_decrease = s + engine::vec3(step_size_decrease);
}

void muzzle_flash::on_frame() {
    engine::GameObject& self = game_object();
    // The weapon may be gone already (dropped, scene change); the flash still
    // has to run out and remove itself.
    if (engine::GameObject* o = origin.get()) {
        self.set_position(o->position());
        self.set_rotation(o->rotation());
    }
    // The copied muzzle rotation keeps rolls from adding up while the origin exists.
    self.rotate({0.f, 0.f, static_cast<float>(random().range(0, 90))});

    if (increase_time > 0.f) {
        increase_time -= step_size_increase;
        self.set_local_scale(scale_increase);
        scale_increase = scale_increase + engine::vec3(step_size_increase);
    } else {
        // Shrinking starts in this same frame, since the flag is tested just below.
        max_size_reached = true;
    }
    if (decrease_time > 0.f && max_size_reached) {
        decrease_time -= step_size_decrease;
        self.set_local_scale(scale_decrease);
        scale_decrease = scale_decrease - engine::vec3(step_size_decrease);
    }
    // A shrink budget of exactly 0 ends the flash even during growth; a negative one waits for
    // growth to finish.
    if (decrease_time == 0.f || (decrease_time < 0.f && max_size_reached)) engine().destroy(self);
}

ENGINE_COMPONENT(muzzle_flash, "muzzle_flash") {
    t.field("origin", &muzzle_flash::origin);
    t.field("increase_time", &muzzle_flash::increase_time);
    t.field("decrease_time", &muzzle_flash::decrease_time);
    t.field("step_size_increase", &muzzle_flash::step_size_increase);
    t.field("step_size_decrease", &muzzle_flash::step_size_decrease);
    t.field("max_size_reached", &muzzle_flash::max_size_reached);
    t.field("scale_increase", &muzzle_flash::scale_increase);
    t.field("scale_decrease", &muzzle_flash::scale_decrease);
}
