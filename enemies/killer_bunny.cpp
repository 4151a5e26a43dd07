#include "enemies/killer_bunny.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "effects/find_destory_able_props.h"
#include "effects/targets_for_bunny.h"
#include "effects/timer_destroy.h"
#include "enemies/bunny_bite.h"
#include "enemies/bunny_receive_dmg.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/saturating.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "packages/fps/hit_feedback.h"
#include "player/polygon_fps_controller.h"

void killer_bunny::on_start() {
    // Both registries are part of any scene monsters live in; without them the
    // monster would hunt nothing, so it says so once and stays switched off.
    engine::GameObject* props = engine().find("props_active");
    auto* registry = props ? props->get_component<find_destory_able_props>() : nullptr;
    engine::GameObject* targets = engine().find_with_tag("targets");
    if (!registry || !targets || !targets->get_component<targets_for_bunny>()) {
        log().error(fmt::format("killer_bunny on '{}': the scene needs {}; the monster stays idle",
                                game_object().path(),
                                !registry ? "an object named \"props_active\" with find_destory_able_props"
                                          : "an object tagged \"targets\" with targets_for_bunny"));
        set_enabled(false);
        return;
    }
    // Heads of monsters removed since are dropped first: the list keeps the
    // heads that exist, in order, and stops growing with every spawn.
    std::erase_if(registry->objs_7, [](const engine::Ref<engine::GameObject>& h) { return h == nullptr; });
    registry->objs_7.push_back(head);
    // Its carriers are children in the list while they play: room for them
    // now, not in the middle of a line.
    bunny_sounds.reserve(4);
    game_object().reserve_children(game_object().child_count() + 4);
    // A line's carrier lasts 25 s and lines come every 9 to 19 s: three per
    // monster in the scene, made now rather than in play.
    if (Audio_spawn) engine().reserve_pooled(Audio_spawn, 3 * registry->objs_7.size());
    sound_next_ticks = random().range(250, 1000);
    if (ani) {
        legs_id_ = ani->parameter_id("legs");
        corp_id_ = ani->parameter_id("corp");
        head_id_ = ani->parameter_id("head");
        mouth_id_ = ani->parameter_id("mouth");
    }
    agent->avoidancePriority = random().range(0, 100);
    target_source = targets;
    start_sequence(Target_update());
}

void killer_bunny::set_param(int id, int value) {
    if (ani) ani->set_integer(id, value);
}

// Each run waits, refreshes once and starts its successor. Nothing else restarts the chain, so
// after stop_all_sequences the target list stays as it is.
engine::Sequence killer_bunny::Target_update() {
    co_await engine::wait_seconds(0.1f);
    refresh_targets();
    start_sequence(Target_update());
}

void killer_bunny::refresh_targets() {
    const auto& registered =
        engine::Ref<targets_for_bunny>(target_source->get_component<targets_for_bunny>())->bunny_targets;
    const engine::vec3 me = game_object().position();
    // Sorting works on a copy, because the registry is shared by all monsters and keeps its own
    // order. assign reuses the capacity left from earlier refreshes.
    sorted_.assign(registered.begin(), registered.end());
    // Insertion sort: stable (equal distances keep registry order) and
    // allocation-free; the lists are short.
    auto distance_to = [&](const engine::Ref<engine::GameObject>& t) {
        // Empty references count as distance 0 so they can be sorted without being dereferenced;
        // the filter below drops them.
        return t ? glm::distance(me, t->position()) : 0.f;
    };
    for (std::size_t i = 1; i < sorted_.size(); ++i) {
        engine::Ref<engine::GameObject> item = std::move(sorted_[i]);
        const float d = distance_to(item);
        std::size_t j = i;
        // Only strictly farther entries move up. Distances 5, 2, 9 become 2, 5, 9: the 2 shifts
        // the 5 one place, and the 9 stays put.
        for (; j > 0 && distance_to(sorted_[j - 1]) > d; --j) sorted_[j] = std::move(sorted_[j - 1]);
        sorted_[j] = std::move(item);
    }
    Target_list_active_check.clear();
    for (const auto& t : sorted_)
        if (t && t->active_self()) Target_list_active_check.push_back(t);
    Target_list.assign(Target_list_active_check.begin(), Target_list_active_check.end());
}

void killer_bunny::on_frame() {
    if (already_died) return;
    if (health <= 0) stop_all_sequences();
    sound_next_ticks -= 1;
    if (sound_next_ticks < 0 && !in_bunny_sound) {
        set_param(mouth_id_, 1);
        in_bunny_sound = true;
        start_sequence(mouth_behavior());
    }
    if (Target_list.empty()) return;
    engine::GameObject& target = Target_list[0].checked();
    const float d = glm::distance(game_object().position(), target.position());
    if (d < hit_range) {
        agent->speed = 0.f;
        set_param(corp_id_, 2);
        set_param(legs_id_, 0);
        in_walk = false;
        if (bite_damage > 0) bite(target);
    } else {
        bite_clock = 0.f; // out of reach: the next attack starts its clock afresh
        agent->set_destination(target.position());
        agent->speed = walk_speed;
        in_walk = true;
        set_param(legs_id_, 1);
        if (!in_corp_walk_determining) {
            in_corp_walk_determining = true;
            corp_walk_animation_r = start_sequence(corp_walk_animation());
        }
    }
}

void killer_bunny::bite(engine::GameObject& target) {
    const BiteStep step = bite_step(bite_clock, time().frame_time(), bite_interval);
    bite_clock = step.clock;
    if (step.bites == 0) return;
    // Only the player has health to lose; other targets are chased, not hurt.
    if (auto* player = target.get_component<polygon_fps_controller>()) {
        const int before = player->player_health;
        player->player_health = bitten_health(player->player_health, bite_damage, step.bites);
        // The HUD shows which side the bite came from.
        if (fps::HitFeedback* hud = fps::HitFeedback::instance.get(); hud && player->player_health < before) {
            const engine::GameObject* view = player->cam.get();
            hud->show_hurt(game_object().position(), target.position(), view ? view->forward() : target.forward());
        }
    }
}

engine::Sequence killer_bunny::corp_walk_animation() {
    co_await engine::next_frame();
    in_corp_walk_determining = true;
    const int r = random().range(1, 4);
    // r is 1, 2 or 3, so "corp" becomes 1 in about a third of the draws and 0 in the rest.
    set_param(corp_id_, r == 3 ? 1 : 0);
    // Caught attacking: this randomiser ends for good and none starts again,
    // so "corp" is left to the frame step.
    if (!in_walk) co_return;
    co_await engine::wait_seconds(0.411f);
    in_corp_walk_determining = false;
}

engine::Sequence killer_bunny::mouth_behavior() {
    co_await engine::next_frame();
    if (already_died) co_return;
    random_head_move = random().range(0, 4);
    static constexpr int head_pose[4] = {1, 2, 3, 3};
    set_param(head_id_, head_pose[random_head_move]);
    set_param(mouth_id_, 1);
    engine::GameObject& me = game_object();
    // Carriers come and go with every line: pooled, so a line costs no
    // allocation once the arena has warmed up.
    if (engine::GameObject* carrier = engine().instantiate_pooled(Audio_spawn, me.position(), me.rotation())) {
        if (auto* source = carrier->get_component<engine::AudioSource>()) {
            source->clip = Bunny_sound;
            source->maxDistance = 25.f;
            source->loop = false;
            source->play();
        }
        carrier->set_parent(&me);
        if (auto* timer = carrier->get_component<timer_destroy>()) timer->ticks = 2500;
        // Carriers removed since leave the list first, so it stays short.
        std::erase_if(bunny_sounds, [](const engine::Ref<engine::GameObject>& c) { return c == nullptr; });
        bunny_sounds.emplace_back(carrier);
    }
    co_await engine::wait_seconds(5.067f);
    set_param(head_id_, 0);
    set_param(mouth_id_, 0);
    sound_next_ticks = random().range(200, 700);
    in_bunny_sound = false;
}

void killer_bunny::receive_dmg(int dmg, bool /*headshot*/) {
    health = engine::saturating_sub(health, dmg);
    if (health < 0) dead();
}

void killer_bunny::receive_dmg_bound(int dmg) { receive_dmg(dmg, false); }

void killer_bunny::start_burning() {
    // Only one burning chain may run; a second would double the damage rate.
    if (in_burning || already_died) return;
    fire_burning->set_active(true);
    in_burning = true;
    start_sequence(burning());
    if (main_skin)
        if (auto* r = main_skin->get_component<engine::MeshRenderer>(); r && r->material_count() > 0)
            r->set_main_texture(0, burning_skin);
}

engine::Sequence killer_bunny::burning() {
    co_await engine::next_frame();
    health = engine::saturating_sub(health, 5);
    if (health < 0 && !already_died) dead();
    co_await engine::wait_seconds(0.1f);
    if (!already_died) start_sequence(burning());
}

void killer_bunny::dead() {
    stop_all_sequences();
    for (const auto& bone : bones)
        if (bone)
            if (auto* part = bone->get_component<bunny_receive_dmg>()) part->dead = true;
    if (ani) engine().destroy(*ani);
    if (death_clip && !already_died) engine::play_clip_at_point(engine(), death_clip, game_object().position(), 1.f);
    already_died = true;
    for (const auto& s : bunny_sounds)
        if (s) engine().destroy(*s);
    for (const auto& bone : bones)
        if (bone)
            if (auto* body = bone->get_component<engine::Rigidbody>()) body->isKinematic = false;
    if (agent) engine().destroy(*agent);
    game_object().add_component<timer_destroy>()->ticks = 1200;
    if (fire_burning) engine().destroy(*fire_burning);
}

ENGINE_COMPONENT(killer_bunny, "killer_bunny") {
    t.field("agent", &killer_bunny::agent);
    t.field("walk_speed", &killer_bunny::walk_speed);
    t.field("hit_range", &killer_bunny::hit_range);
    t.field("head", &killer_bunny::head);
    t.field("random_head_move", &killer_bunny::random_head_move);
    t.field("in_walk", &killer_bunny::in_walk);
    t.field("health", &killer_bunny::health);
    t.field("already_died", &killer_bunny::already_died);
    t.field("Target_list", &killer_bunny::Target_list);
    t.field("Target_list_active_check", &killer_bunny::Target_list_active_check);
    t.field("target_source", &killer_bunny::target_source);
    t.field("bones", &killer_bunny::bones);
    t.field("bunny_sounds", &killer_bunny::bunny_sounds);
    t.field("death_clip", &killer_bunny::death_clip);
    t.field("ani", &killer_bunny::ani);
    t.field("Audio_spawn", &killer_bunny::Audio_spawn);
    t.field("Bunny_sound", &killer_bunny::Bunny_sound);
    t.field("sound_next_ticks", &killer_bunny::sound_next_ticks);
    t.field("in_bunny_sound", &killer_bunny::in_bunny_sound);
    t.field("in_corp_walk_determining", &killer_bunny::in_corp_walk_determining);
    t.field("in_burning", &killer_bunny::in_burning);
    t.field("fire_burning", &killer_bunny::fire_burning);
    t.field("main_skin", &killer_bunny::main_skin);
    t.field("burning_skin", &killer_bunny::burning_skin);
    t.field("bite_damage", &killer_bunny::bite_damage);
    t.field("bite_interval", &killer_bunny::bite_interval);
    t.field("bite_clock", &killer_bunny::bite_clock);
    // Bindings pass one number; a bound hit is never a headshot.
    t.operation("receive_dmg", &killer_bunny::receive_dmg_bound);
    t.operation("dead", &killer_bunny::dead);
    t.operation("start_burning", &killer_bunny::start_burning);
}
