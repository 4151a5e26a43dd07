#pragma once
// PlayerSettingsPage: the page of the player's own settings (look
// sensitivity for touch, mouse and gamepad, invert Y, field of view, control
// opacity and size, and the key and gamepad bindings), opened from a
// settings panel. Every change goes through the engine's PlayerSettings,
// which keeps it in the preference store and applies it at once.
//
// Rebinding: ListenKey / ListenPad with the action's number (the order of
// engine::Action) shows `listenPanel` and waits; the next key (or pad
// button) pressed goes to that action and never reaches the game. Escape,
// or Start on a pad, cancels, and so does CancelListen (the panel's button,
// for touch). A key another action has is swapped with it; a reserved key is
// refused. Either way `status` says what happened.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"

namespace engine {
class PlayerSettings;
class Text;
enum class FloatSetting : int;
} // namespace engine

class PlayerSettingsPage : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> page;        // shown by Open, hidden by Close
    engine::Ref<engine::GameObject> returnPanel; // the panel hidden by Open and shown again by Close
    // One per setting: touch, mouse and gamepad look, field of view, control
    // opacity, control size.
    std::vector<engine::Ref<engine::Text>> valueTexts;
    engine::Ref<engine::Text> invertText;
    std::vector<engine::Ref<engine::Text>> keyTexts; // one per action
    std::vector<engine::Ref<engine::Text>> padTexts; // one per action that has a pad button, in action order
    engine::Ref<engine::Text> status;
    engine::Ref<engine::GameObject> listenPanel;
    engine::Ref<engine::Text> listenText;
    // The rebinding waiting for a press: the action's number, -1 for none.
    int listeningAction = -1;
    bool listeningPad = false;

    void on_start() override;
    void on_frame() override;
    void on_disabled() override;

    // ---- operations (buttons) ----------------------------------------------
    void Open();
    void Close();
    // Each by a number of steps (the buttons pass 1 or -1).
    void StepLookTouch(float steps);
    void StepLookMouse(float steps);
    void StepLookGamepad(float steps);
    void StepFieldOfView(float steps);
    void StepControlOpacity(float steps);
    void StepControlSize(float steps);
    void ToggleInvertY();
    void ListenKey(float action);
    void ListenPad(float action);
    void CancelListen();
    void DefaultBindings();

private:
    void step(engine::FloatSetting s, float steps);
    void listen(float action, bool pad);
    void stop_listening();
    void say(const std::string& text);
    void refresh();

    engine::PlayerSettings* settings_ = nullptr;
    unsigned shown_revision_ = ~0u;
};
