#pragma once
// InputManager: the scene's input settings. Decides between keyboard and touch
// play for every component (the static copy is set when the component is
// created, before any start-up of its scene; the newest one wins) and holds
// the keyboard bindings.
#include "platform/core/game_object.h" // brings the component with the complete object type
#include "platform/core/math.h"
#include "platform/input/key_code.h"

class InputManager : public engine::Component {
public:
    // Fields, in scene order (the statics are not scene data).
    bool _useMobileInput = false;
    static inline bool useMobileInput = false;
    engine::KeyCode Crouch = engine::KeyCode::C;
    engine::KeyCode Run = engine::KeyCode::LeftShift;
    engine::KeyCode Jump = engine::KeyCode::Space;
    engine::KeyCode LeanLeft = engine::KeyCode::Q;
    engine::KeyCode LeanRight = engine::KeyCode::X;
    engine::KeyCode Fire = engine::KeyCode::Mouse0;
    engine::KeyCode Aim = engine::KeyCode::Mouse1;
    engine::KeyCode Use = engine::KeyCode::E;
    engine::KeyCode DropWeapon = engine::KeyCode::G;
    engine::KeyCode Reload = engine::KeyCode::R;
    engine::KeyCode FiremodeSingle = engine::KeyCode::Alpha1;
    engine::KeyCode FiremodeAuto = engine::KeyCode::Alpha2;
    engine::KeyCode Inventory = engine::KeyCode::I;
    // Written by the on-screen joystick and the touch look panel.
    static inline engine::vec2 joystickInputVector{0.f};
    static inline engine::vec2 touchPanelLook{0.f};

    void on_created() override;
};
