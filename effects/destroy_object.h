#pragma once
// destroy_object: a door. Damage below 0 strength either breaks it into
// pieces (break_able) or takes it off its hinge, after which its tag is an
// ordinary surface ("wood_door" becomes "wood", "metall_door" "metall").
// Its glass has its own strength and breaks separately; colliders on glass
// objects named "left" or "right" (the frame) survive the glass.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class destroy_object : public engine::Component {
public:
    int strenght = 0;
    int glass_strenght = 0;
    // The break operations act only when this is set.
    bool is_door = false;
    bool break_able = false;
    bool connected_glass = false;
    std::vector<engine::Ref<engine::GameObject>> break_pieces;
    std::vector<engine::Ref<engine::GameObject>> to_disaper;
    std::vector<engine::Ref<engine::GameObject>> break_pieces_glass;
    std::vector<engine::Ref<engine::GameObject>> to_disaper_glass;
    engine::Ref<engine::GameObject> door_without_glass;
    engine::AssetRef<engine::AudioClip> glass_breaks;

    void Input_damage(int value, bool is_glass);
    void Destroy_object();
    void Destroy_glass();
};
