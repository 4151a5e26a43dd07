/*
 * Makes a can explode by spawning fireballs just above it, pushing them apart and playing the
 * sound from a separate object. The explosion is either called as an operation or, with
 * Straight_start set, started by on_start after a short delay. Only in the first case is the can
 * destroyed afterwards.
 */
#include "effects/petrol_can.h"

#include "effects/timer_destroy.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/rigidbody.h"

void petrol_can::on_start() {
    if (Straight_start) start_sequence(delayed_start());
}

engine::Sequence petrol_can::delayed_start() {
    co_await engine::wait_seconds(0.05f);
    explosion_on();
}

void petrol_can::explosion_on() {
    engine::GameObject& me = game_object();
    const engine::vec3 at = me.position();
    for (int i = 0; i < fireball_count; ++i) {
        // Drawn in this order: x, then y, then z.
        const float x = random().range(-0.5f, 0.5f);
        // Always positive, so the balls start 0.3 to 0.5 above the can's position.
        const float y = random().range(0.3f, 0.5f);
        const float z = random().range(-0.5f, 0.5f);
        f_balls.emplace_back(engine().instantiate(fire_ball, at + engine::vec3{x, y, z}, me.rotation()));
    }
    // f_balls is never emptied, so if a can that stays in the scene explodes again, the surviving
    // earlier balls are pushed again too.
    for (const auto& ball : f_balls) {
        if (!ball) continue; // removed since an earlier explosion
        // Each ball gets its own strength between 0 and force, so they scatter unevenly.
        const float magnitude = random().range(0.f, force);
        if (auto* timer = ball->get_component<timer_destroy>()) timer->ticks = 200;
        // The push goes to the body on the "Sphere" child, not to the ball's root object.
        if (engine::GameObject* sphere = ball->find_child("Sphere"))
            if (auto* body = sphere->get_component<engine::Rigidbody>())
                body->add_explosion_force(magnitude, at, 3.f, 0.f, engine::ForceMode::Force);
    }
    // The sound has its own carrier because the can itself may be destroyed below.
    if (engine::GameObject* carrier = engine().instantiate(Audio_on, at, me.rotation()))
        if (auto* source = carrier->get_component<engine::AudioSource>()) {
            source->clip = explosion;
            source->volume = 30.f;
            source->play();
        }
    if (!Straight_start) engine().destroy(me);
}

ENGINE_COMPONENT(petrol_can, "petrol_can") {
    t.field("fire_ball", &petrol_can::fire_ball);
    t.field("force", &petrol_can::force);
    t.field("fireball_count", &petrol_can::fireball_count);
    t.field("explosion", &petrol_can::explosion);
    t.field("Audio_on", &petrol_can::Audio_on);
    t.field("f_balls", &petrol_can::f_balls);
    t.field("Straight_start", &petrol_can::Straight_start);
    t.operation("explosion_on", &petrol_can::explosion_on);
}
