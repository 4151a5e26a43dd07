/*
 * Takes hits on one body part and subtracts them from the health of the killer_bunny on
 * bunny_main, which parts with the same root share. A head also wears down its own strength, and
 * head_break swaps the models and removes this receiver. When health falls below 0 the monster's
 * dead() sets `dead` on the parts in its bones, which closes the way to health here.
 */
#include "enemies/bunny_receive_dmg.h"

#include "enemies/killer_bunny.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/physics/box_collider.h"

namespace {
killer_bunny& monster_of(const engine::Ref<engine::GameObject>& root) {
    return engine::Ref<killer_bunny>(root->get_component<killer_bunny>()).checked();
}
} // namespace

void bunny_receive_dmg::take_dmg(int dmg) {
    if (!is_head) {
        // Tested before monster_of, so a part marked dead no longer looks up the root.
        if (dead) return;
        killer_bunny& k = monster_of(bunny_main);
        k.health = engine::saturating_sub(k.health, dmg);
        if (k.health < 0) k.dead();
        return;
    }
    // A head hit counts double.
    const int doubled = engine::saturating_mul(2, dmg);
    // Strength 30 hit for 15 loses 30 and stays on at 0; the next hit takes it off.
    head_break_force = engine::saturating_sub(head_break_force, doubled);
    if (head_break_force < 0) head_break();
    if (dead) return;
    killer_bunny& k = monster_of(bunny_main);
    k.health = engine::saturating_sub(k.health, doubled);
    if (k.health < 0) k.dead();
}

void bunny_receive_dmg::head_break() {
    main_bunny_skin->set_active(false);
    killer_buny_without_head->set_active(true);
    If_head_then_parts->set_active(true);
    // The collider goes at once so later shots this frame pass through;
    // the receiver itself goes at the end of the frame, after this call.
    if (auto* box = game_object().get_component<engine::BoxCollider>()) engine().destroy_now(*box);
    engine().destroy(*this);
}

void bunny_receive_dmg::Burn_me() {
    if (!bunny_main) return;
    // Repeated calls are harmless: start_burning returns at once when the monster already burns or
    // has died.
    if (auto* k = bunny_main->get_component<killer_bunny>()) k->start_burning();
}

ENGINE_COMPONENT(bunny_receive_dmg, "bunny_receive_dmg") {
    t.field("is_head", &bunny_receive_dmg::is_head);
    t.field("head_break_force", &bunny_receive_dmg::head_break_force);
    t.field("If_head_then_parts", &bunny_receive_dmg::If_head_then_parts);
    t.field("killer_buny_without_head", &bunny_receive_dmg::killer_buny_without_head);
    t.field("main_bunny_skin", &bunny_receive_dmg::main_bunny_skin);
    t.field("bunny_main", &bunny_receive_dmg::bunny_main);
    t.field("dead", &bunny_receive_dmg::dead);
    t.operation("take_dmg", &bunny_receive_dmg::take_dmg);
    t.operation("head_break", &bunny_receive_dmg::head_break);
    t.operation("Burn_me", &bunny_receive_dmg::Burn_me);
}
