#pragma once
// destory_simple: a wooden prop that breaks into pieces and burns. Damage
// comes straight into current_health (shots, melee) or through Receive_DMG
// (fireballs, which also set it alight). It breaks when the health falls
// below 0; a burning prop loses 100 per second or so, chars below half of
// its start health and breaks at the end of the first burn cycle that
// leaves it at 0 or below.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/sequence.h"
#include "platform/render/texture.h"

class destory_simple : public engine::Component {
public:
    // Meshes hidden when the prop breaks (their renderers are removed).
    std::vector<engine::Ref<engine::GameObject>> To_delte;
    // Pieces switched on and set loose when it breaks.
    std::vector<engine::Ref<engine::GameObject>> To_drop;
    // Meshes charred while it burns.
    std::vector<engine::Ref<engine::GameObject>> active_skins;
    // Objects whose colliders are removed when it breaks, at the end of the
    // frame like the prop itself: every hit of that frame still meets them.
    std::vector<engine::Ref<engine::GameObject>> destroy_colliders;
    engine::AssetRef<engine::AudioClip> break_sound;
    engine::AssetRef<engine::Texture> Burned;
    // Start health, taken from current_health at start-up.
    int health = 0;
    int current_health = 0;
    bool already_fire = false;
    // Fire effect, inactive until the prop burns.
    engine::Ref<engine::GameObject> fire_on_object;

    void on_start() override;

    void Receive_DMG(int dmg, bool fire);
    void Destroyy();
    engine::Sequence burn();
};

// Main texture of materials 0 and 1 of the object's renderer (those it has).
void char_meshes(engine::GameObject& object, const engine::AssetRef<engine::Texture>& texture);
