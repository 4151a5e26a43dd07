/*
 * Turns a contact of the melee collider into damage, particles and a push, chosen by the tag of
 * the object struck. on_start finds the particle pool that on_collision_begin draws on. A tag that
 * matches no branch has no effect.
 */
#include "weapons/crowbar_hit.h"

#include "effects/destory_simple.h"
#include "effects/petrol_can.h"
#include "effects/recyle_inst.h"
#include "enemies/bunny_receive_dmg.h"
#include "packages/fps/hit_feedback.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

namespace {
// For components a branch cannot do without; the missing case is left to checked(), so callers
// need no null test.
template <class T>
T& required(engine::GameObject& o) {
    return engine::Ref<T>(o.get_component<T>()).checked();
}
} // namespace

void crowbar_hit::on_start() { recyle_particles_performance = engine().find_with_tag("rycle"); }

void crowbar_hit::on_collision_begin(const engine::Collision& collision) {
    engine::GameObject& other = *collision.game_object;
    const engine::vec3 p = collision.contacts.front().point;
    const engine::vec3 back = game_object().position() - p;
    const float push = static_cast<float>(dmg);
    // Looked up only when a branch asks for it, so an unmatched tag never needs the pool.
    auto pool = [&]() -> recyle_inst& { return required<recyle_inst>(recyle_particles_performance.checked()); };

    if (other.compare_tag("body")) {
        bunny_receive_dmg& part = required<bunny_receive_dmg>(other);
        // Both are read before take_dmg, which can change dead. Comparing before and after counts
        // only the blow that kills, not later hits on a dead part.
        const bool head = part.is_head, was_dead = part.dead;
        // With dmg 25 a head part is passed 100 and any other part 25.
        part.take_dmg(part.is_head ? 4 * dmg : dmg);
        // The axe is the player's: the HUD marks the blow.
        if (fps::HitFeedback* hud = fps::HitFeedback::instance.get()) {
            const bool kill = !was_dead && part.dead;
            hud->show_hit(head, kill);
            if (kill) hud->show_kill("Axe", "Killer bunny", head);
        }
        pool().blood_particle_new(p, back);
    }
    if (other.compare_tag("petrol")) {
        pool().metall_particle_new(p, back);
        required<petrol_can>(other).explosion_on();
        // The body is optional here, unlike petrol_can; dmg doubles as the force, with a radius of
        // 10.
        if (auto* body = other.get_component<engine::Rigidbody>()) body->add_explosion_force(push, p, 10.f);
    }
    if (other.compare_tag("metall")) {
        pool().metall_particle_new(p, back);
        if (auto* body = other.get_component<engine::Rigidbody>()) body->add_explosion_force(push, p, 10.f);
    }
    if (other.compare_tag("stone")) pool().stone_particle_new(p, back);
    if (other.compare_tag("dirt")) pool().dirt_particle_new(p, back);
    if (other.compare_tag("wood")) {
        pool().wood_particle_new(p, back);
        if (auto* prop = other.get_component<destory_simple>()) {
            // A prop without a body still takes the damage; only the push is lost.
            if (auto* body = other.get_component<engine::Rigidbody>()) body->add_explosion_force(push, p, 10.f);
            // The saturating subtraction keeps a very low health from wrapping round to a positive
            // value.
            prop->current_health = engine::saturating_sub(prop->current_health, dmg);
            // Zero still stands: health 10 and dmg 10 leave 0, and the next blow gives -10 and
            // breaks the prop.
            if (prop->current_health < 0) prop->Destroyy();
        }
    }
}

ENGINE_COMPONENT(crowbar_hit, "crowbar_hit") {
    t.field("dmg", &crowbar_hit::dmg);
    t.field("recyle_particles_performance", &crowbar_hit::recyle_particles_performance);
}
