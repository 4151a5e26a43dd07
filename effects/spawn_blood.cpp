/*
 * Throws the same set of pieces again on each call: every piece is gathered at its parent's
 * origin, shifted a little, stopped, activated and given a random impulse.
 */
#include "effects/spawn_blood.h"

#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"

void spawn_blood::blood_spawining() {
    engine::Random& rnd = random();
    const engine::GameObject& self = game_object();
    for (const auto& box_ref : blood_boxes) {
        engine::GameObject& box = *box_ref;
        // Starting from the parent's origin keeps the random shifts from adding up over repeated
        // throws.
        box.set_local_position({0.f, 0.f, 0.f});
        const float ox = rnd.range(-0.05f, 0.05f);
        const float oy = rnd.range(-0.05f, 0.05f);
        const float oz = rnd.range(-0.05f, 0.05f);
        box.set_position(box.position() + engine::vec3{ox, oy, oz});
        engine::Rigidbody& body = *engine::Ref<engine::Rigidbody>(box.get_component<engine::Rigidbody>());
        // Each piece leaves from rest; the impulse below is the whole throw.
        body.velocity = engine::vec3{0.f};
        box.set_active(true);
        const float p = rnd.range(0.f, power);
        const float x = rnd.range(-angle, angle);
        const float y = rnd.range(-angle, angle);
        const float z = rnd.range(-angle, angle);
        // Not normalised: with angle 0.2 the forward part runs from 0.8 to 1.2, so a draw p of 10
        // pushes 8 to 12 forward.
        const engine::vec3 direction = self.transform_direction({x, y, 1.f + z});
        body.add_force(p * direction, engine::ForceMode::Impulse);
    }
}

ENGINE_COMPONENT(spawn_blood, "spawn_blood") {
    t.field("blood_boxes", &spawn_blood::blood_boxes);
    t.field("angle", &spawn_blood::angle);
    t.field("power", &spawn_blood::power);
    t.operation("blood_spawining", &spawn_blood::blood_spawining);
}
