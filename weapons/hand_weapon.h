#pragma once
// hand_weapon: what every weapon in the player's hands does the same way,
// the firearms (firearm) and the axe: finding the player that carries it,
// reading the trigger and aim each frame while telling the player which view
// the weapon is in, easing the weapon camera, and one-shot sounds that follow
// a point of the weapon. It has no scene fields; each weapon lists its own.
#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/template_ref.h"
#include "player/weapon_in_hands.h"

class polygon_fps_controller;

class hand_weapon : public engine::Component, public weapon_in_hands {
protected:
    // The controller on `player`, looked up again only when `player` changes.
    polygon_fps_controller& owner_of(const engine::Ref<engine::GameObject>& player);

    // This frame's "Fire1" into `shoot` and "Fire2" into `aim`; `third_view`
    // follows the player's request `cam_toggled`, and the player's own view
    // flag and head are set to match.
    void read_hands(const engine::Ref<engine::GameObject>& player, bool cam_toggled, bool& shoot, bool& aim,
                    bool& third_view);

    // One ease step of the weapon camera's local position toward `target`.
    void ease_local(const engine::Ref<engine::GameObject>& cam, engine::vec3 target);

    // Plays `clip` once from a sound carrier made at `point`, parented to it
    // so the sound moves with the weapon.
    void sound_at(const engine::TemplateRef& carrier, const engine::Ref<engine::GameObject>& point,
                  const engine::AssetRef<engine::AudioClip>& clip, float max_distance);

private:
    engine::Ref<polygon_fps_controller> owner_;
};
