/*
 * Waits out a fuse in a coroutine begun at start, then explodes once. Explode first gathers the
 * targets in range with their damage, then applies it, pushes rigid bodies, makes the effect and
 * destroys the grenade. Damage results come back through the framework's hit report, which is read
 * for the HUD after each target.
 */
#include "packages/fps/fps_grenade.h"

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "packages/fps/damage.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/hit_feedback.h"
#include "platform/physics/rigidbody.h"

namespace fps {

using namespace engine;

void FpsGrenade::on_start() { start_sequence(fuse()); }

Sequence FpsGrenade::fuse() {
    co_await wait_seconds(fuseSeconds);
    Explode();
}

void FpsGrenade::Explode() {
    // Explode is also a scene operation, so it may be called before the fuse ends; whichever comes
    // second does nothing.
    if (exploded_) return;
    exploded_ = true;
    const vec3 at = game_object().position();
    // Targets gathered first: damage may destroy what it kills.
    std::vector<std::pair<Ref<Component>, int>> hurt;
    for (Component* c : framework(engine()).targets()) {
        // Measured to a point one metre above the target's position. With the default radius of 6
        // and damage of 200, a grenade lying at that position is 1 m away and deals 200 * (1 -
        // 0.5/6), about 183; at 6 m it deals 100.
        const float d = glm::length(c->game_object().position() + vec3{0.f, 1.f, 0.f} - at);
        if (d > radius) continue;
        const float falloff = 1.f - 0.5f * (d / radius);
        hurt.emplace_back(*c, engine::saturating_int(static_cast<float>(damage) * falloff));
    }
    FpsFramework& fw = framework(engine());
    // Each reference is resolved again just before use, because damage to an earlier target may
    // have destroyed this one.
    for (auto& [c, amount] : hurt)
        if (Component* live = c.get())
            if (auto* d = dynamic_cast<Damageable*>(live)) {
                // report_hit only ever switches the head and kill flags on, so without this reset
                // one target's kill would be shown for the next as well.
                fw.hit_report = {};
                d->apply_damage(Hit{.damage = amount, .point = live->game_object().position(), .from = at,
                                    .explosion = true, .by_player = true});
                // The HUD marks what the blast did, as for a shot.
                if (HitFeedback* hud = HitFeedback::instance.get(); hud && fw.hit_report.landed) {
                    hud->show_hit(false, fw.hit_report.kill);
                    if (fw.hit_report.kill) hud->show_kill("Grenade", fw.hit_report.what, false);
                }
            }
    for (Rigidbody* b : engine().find_objects_of_type<Rigidbody>())
        if (&b->game_object() != &game_object()) b->add_explosion_force(force, at, radius, 1.f);
    if (explosionTemplate) engine().instantiate(explosionTemplate, at, quat_identity);
    engine().destroy(game_object());
}

} // namespace fps

ENGINE_COMPONENT(fps::FpsGrenade, "FpsGrenade") {
    using G = fps::FpsGrenade;
    t.field("fuseSeconds", &G::fuseSeconds);
    t.field("radius", &G::radius);
    t.field("damage", &G::damage);
    t.field("force", &G::force);
    t.field("explosionTemplate", &G::explosionTemplate);
    t.operation("Explode", &G::Explode);
}
