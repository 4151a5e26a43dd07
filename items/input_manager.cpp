#include "items/input_manager.h"

#include "platform/core/registry.h"
#include "packages/touch/touch_input.h"

// The device (or the command line) can ask for touch play in a scene made
// for the keyboard; never the other way round.
void InputManager::on_created() { useMobileInput = _useMobileInput || engine::touch_play_forced(engine()); }

ENGINE_COMPONENT(InputManager, "InputManager") {
    t.field("_useMobileInput", &InputManager::_useMobileInput);
    t.field("Crouch", &InputManager::Crouch);
    t.field("Run", &InputManager::Run);
    t.field("Jump", &InputManager::Jump);
    t.field("LeanLeft", &InputManager::LeanLeft);
    t.field("LeanRight", &InputManager::LeanRight);
    t.field("Fire", &InputManager::Fire);
    t.field("Aim", &InputManager::Aim);
    t.field("Use", &InputManager::Use);
    t.field("DropWeapon", &InputManager::DropWeapon);
    t.field("Reload", &InputManager::Reload);
    t.field("FiremodeSingle", &InputManager::FiremodeSingle);
    t.field("FiremodeAuto", &InputManager::FiremodeAuto);
    t.field("Inventory", &InputManager::Inventory);
}
