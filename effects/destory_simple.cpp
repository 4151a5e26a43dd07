/*
 * Counts down a prop's health from hits and from fire, and takes the prop apart when it runs out.
 * Burning is a chain of sequences, each burn() running one cycle and starting the next while
 * health remains. Both paths end in Destroyy(), which frees the loose pieces before it destroys
 * the prop.
 */
#include "effects/destory_simple.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

void char_meshes(engine::GameObject& object, const engine::AssetRef<engine::Texture>& texture) {
    auto* r = object.get_component<engine::MeshRenderer>();
    if (!r) return;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, r->material_count()); ++i) r->set_main_texture(i, texture);
}

void destory_simple::on_start() { health = current_health; }

void destory_simple::Receive_DMG(int dmg, bool fire) {
    // Saturating, so a huge hit cannot wrap round to a positive health.
    current_health = engine::saturating_sub(current_health, dmg);
    // A hit that leaves exactly 0 does not break the prop, but the end of a burn cycle does.
    if (current_health < 0) Destroyy();
    if (fire && !already_fire) {
        // Never cleared, so only one burn chain is started; a second would double the loss.
        already_fire = true;
        start_sequence(burn());
    }
}

engine::Sequence destory_simple::burn() {
    co_await engine::next_frame();
    fire_on_object->set_active(true);
    current_health = engine::saturating_sub(current_health, 100);
    // With a start health of 250, the cycles leave 150, 50 and -50: the skins char in the second,
    // since 50 is below 125, and the prop breaks after the third.
    if (current_health < health / 2)
        for (const auto& skin : active_skins)
            if (skin) char_meshes(*skin, Burned);
    co_await engine::wait_seconds(1.f);
    // Read after the wait, so damage taken during that second counts.
    if (current_health <= 0) Destroyy();
    else start_sequence(burn());
}

void destory_simple::Destroyy() {
    if (auto* audio = engine().system<engine::AudioSystem>())
        if (break_sound) audio->play_clip_at_point(break_sound, game_object().position());
    for (const auto& o : To_delte)
        if (o)
            if (auto* r = o->get_component<engine::MeshRenderer>()) engine().destroy(*r);
    for (const auto& o : To_drop)
        if (o) o->set_active(true);
    for (const auto& o : To_drop) {
        if (!o) continue;
        // Pieces are charred if the prop ever caught fire, even when its health never fell below
        // half.
        if (already_fire) char_meshes(*o, Burned);
        // Detached so that destroying the prop below does not take the piece with it.
        o->set_parent(nullptr);
    }
    for (const auto& o : destroy_colliders)
        if (o)
            if (auto* c = o->get_component<engine::Collider>()) engine().destroy(*c);
    engine().destroy(game_object());
}

ENGINE_COMPONENT(destory_simple, "destory_simple") {
    t.field("To_delte", &destory_simple::To_delte);
    t.field("To_drop", &destory_simple::To_drop);
    t.field("active_skins", &destory_simple::active_skins);
    t.field("destroy_colliders", &destory_simple::destroy_colliders);
    t.field("break_sound", &destory_simple::break_sound);
    t.field("Burned", &destory_simple::Burned);
    t.field("health", &destory_simple::health);
    t.field("current_health", &destory_simple::current_health);
    t.field("already_fire", &destory_simple::already_fire);
    t.field("fire_on_object", &destory_simple::fire_on_object);
    t.operation("Receive_DMG", &destory_simple::Receive_DMG);
    t.operation("Destroyy", &destory_simple::Destroyy);
}
