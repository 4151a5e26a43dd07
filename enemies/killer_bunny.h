#pragma once
// killer_bunny: the monster. It hunts the nearest active target of the
// target registry (refreshed every 0.1 s), stops to attack inside hit_range,
// says a voice line now and then, can be set on fire, and falls as a ragdoll
// when its health drops below 0. Its body parts (bones) carry
// bunny_receive_dmg and pass damage on to `health`.
//
// Health exactly 0 is alive but stalled: every frame step stops all of the
// monster's timed sequences (no target refresh, no burning), while chasing
// and attacking go on toward the last known target.
//
// An attacking bunny bites: a target that is the low-poly player loses
// bite_damage of its player_health every bite_interval seconds.
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/core/template_ref.h"
#include "platform/render/texture.h"

namespace engine {
class NavMeshAgent;
class Animator;
} // namespace engine

class killer_bunny : public engine::Component {
public:
    engine::Ref<engine::NavMeshAgent> agent;
    float walk_speed = 0.f;
    float hit_range = 0.f;
    engine::Ref<engine::GameObject> head;
    int random_head_move = 0;
    bool in_walk = false;
    int health = 0;
    bool already_died = false;
    // Nearest first, active targets only; the chase uses element 0.
    std::vector<engine::Ref<engine::GameObject>> Target_list;
    std::vector<engine::Ref<engine::GameObject>> Target_list_active_check;
    engine::Ref<engine::GameObject> target_source;
    std::vector<engine::Ref<engine::GameObject>> bones;
    std::vector<engine::Ref<engine::GameObject>> bunny_sounds;
    engine::Ref<engine::Animator> ani;
    engine::TemplateRef Audio_spawn;
    engine::AssetRef<engine::AudioClip> Bunny_sound;
    // Frame steps left until the next voice line.
    int sound_next_ticks = 0;
    bool in_bunny_sound = false;
    bool in_corp_walk_determining = false;
    engine::SequenceHandle corp_walk_animation_r;
    bool in_burning = false;
    engine::Ref<engine::GameObject> fire_burning;
    engine::Ref<engine::GameObject> main_skin;
    engine::AssetRef<engine::Texture> burning_skin;
    // The bite (enemies/bunny_bite.h): damage to a player target every
    // bite_interval seconds of an attack; 0 damage bites nothing. The clock
    // holds the seconds of the attack under way.
    int bite_damage = 0;
    float bite_interval = 0.f;
    float bite_clock = 0.f;
    // Its cry as it dies, played where it falls (none: silent).
    engine::AssetRef<engine::AudioClip> death_clip;

    void on_start() override;
    void on_frame() override;

    void receive_dmg(int dmg, bool headshot);
    void receive_dmg_bound(int dmg);
    void dead();
    void start_burning();

    // Each returns a fresh, not yet started sequence.
    engine::Sequence Target_update();
    engine::Sequence mouth_behavior();
    engine::Sequence corp_walk_animation();
    engine::Sequence burning();

private:
    void set_param(int id, int value);
    void bite(engine::GameObject& target);
    void refresh_targets();

    // Animator parameter ids, resolved at start-up.
    int legs_id_ = -1, corp_id_ = -1, head_id_ = -1, mouth_id_ = -1;
    std::vector<engine::Ref<engine::GameObject>> sorted_; // refresh scratch, reused
};
