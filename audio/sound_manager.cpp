/*
 * Plays interface cues as one-shots through a single source, looked up on the component's own
 * object at start-up and shared by the cue methods, which need it set.
 */
#include "audio/sound_manager.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

// Overwrites whatever the registered source field held, so a value loaded beforehand does not
// survive start-up.
void SoundManager::on_start() { source = game_object().get_component<engine::AudioSource>(); }

void SoundManager::Pickup() { source->play_one_shot(pickupSound); }
void SoundManager::InventoryOpen() { source->play_one_shot(inventoryOpenSound); }
void SoundManager::Click() { source->play_one_shot(clickSound); }

ENGINE_COMPONENT(SoundManager, "SoundManager") {
    t.field("pickupSound", &SoundManager::pickupSound);
    t.field("inventoryOpenSound", &SoundManager::inventoryOpenSound);
    t.field("clickSound", &SoundManager::clickSound);
    t.field("source", &SoundManager::source);
    t.operation("Pickup", &SoundManager::Pickup);
    t.operation("InventoryOpen", &SoundManager::InventoryOpen);
    t.operation("Click", &SoundManager::Click);
}
