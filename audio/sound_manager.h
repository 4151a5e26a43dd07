#pragma once
// SoundManager: interface cues (pick-up, inventory opened, click) played once
// on this object's audio source, overlapping what it already plays. Called by
// scene events and buttons.
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

class SoundManager : public engine::Component {
public:
    engine::AssetRef<engine::AudioClip> pickupSound;
    engine::AssetRef<engine::AudioClip> inventoryOpenSound;
    engine::AssetRef<engine::AudioClip> clickSound;
    // This object's own source, taken at start-up.
    engine::Ref<engine::AudioSource> source;

    void on_start() override;

    void Pickup();
    void InventoryOpen();
    void Click();
};
