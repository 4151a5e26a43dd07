/*
 * Supplies steps that weapons share: finding the player's controller, reading fire and aim, moving
 * the camera and playing sounds. read_hands goes through owner_of, whose cached reference is the
 * one piece of state held here.
 */
#include "weapons/hand_weapon.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "player/polygon_fps_controller.h"
#include "weapons/firearm_rules.h"

polygon_fps_controller& hand_weapon::owner_of(const engine::Ref<engine::GameObject>& player) {
    // An empty cache or a different player triggers a new lookup.
    if (!owner_ || &owner_->game_object() != player.get())
        owner_ = engine::Ref<polygon_fps_controller>(player->get_component<polygon_fps_controller>());
    return *owner_;
}

void hand_weapon::read_hands(const engine::Ref<engine::GameObject>& player, bool cam_toggled, bool& shoot,
                             bool& aim, bool& third_view) {
    shoot = input().button(engine::InputButton::Fire1);
    polygon_fps_controller& p = owner_of(player);
    third_view = cam_toggled;
    // The player's flag is the inverse of the weapon's: cam_toggled true gives third_view true and
    // _3rd false. It is set before head_3rd_status so that call runs with the new value.
    p._3rd = !cam_toggled;
    p.head_3rd_status();
    aim = input().button(engine::InputButton::Fire2);
}

void hand_weapon::ease_local(const engine::Ref<engine::GameObject>& cam, engine::vec3 target) {
    engine::GameObject& c = *cam;
    c.set_local_position(firearm_rules::ease(c.local_position(), target, time().frame_time()));
}

void hand_weapon::sound_at(const engine::TemplateRef& carrier_template, const engine::Ref<engine::GameObject>& point,
                           const engine::AssetRef<engine::AudioClip>& clip, float max_distance) {
    engine::GameObject& at = *point;
    engine::GameObject* carrier = engine().instantiate(carrier_template, at.position(), game_object().rotation());
    if (!carrier) return;
    engine::AudioSource& source = *engine::Ref<engine::AudioSource>(carrier->get_component<engine::AudioSource>());
    // Clip and range go in before play so the sound starts with them.
    source.clip = clip;
    source.maxDistance = max_distance;
    source.play();
    carrier->set_parent(&at);
}
