/*
 * Connects the labels and buttons of a settings page to the engine's PlayerSettings, which
 * on_start looks up and the setting operations then use. The step, toggle and default operations
 * change that object and redraw through refresh(), while on_frame compares revision numbers to
 * catch changes that came another way. Rebinding is a small state machine held in listeningAction
 * and listeningPad: listen() turns input capture on, on_frame consumes the captured presses, and
 * stop_listening() turns capture off again. A path that abandons the wait has to go through
 * stop_listening(), or capture stays on.
 */
#include "controls/player_settings_page.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/input/player_settings.h"
#include "platform/ui/text.h"

using engine::Action;
using engine::FloatSetting;
using engine::KeyCode;
using engine::PadButton;

namespace {

// Look sensitivities fall to the default case and show one decimal, while opacity and size are
// stored as fractions and shown as percentages, so 0.75 reads "75%".
std::string shown_value(FloatSetting s, float v) {
    switch (s) {
    case FloatSetting::FieldOfView: return fmt::format("{:.0f}", v);
    case FloatSetting::ControlOpacity:
    // Rounding first sends halves away from zero: 0.125 gives 12.5 and shows "13%", where the
    // format alone would round to the even 12.
    case FloatSetting::ControlSize: return fmt::format("{:.0f}%", std::round(v * 100.f));
    default: return fmt::format("{:.1f}", v);
    }
}

// An unset label is skipped, and an equal text is not written again, so refresh() can run over the
// whole page and touch only the labels that differ.
void set_text(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* x = t.get(); x && x->text != s) x->text = s;
}

} // namespace

void PlayerSettingsPage::on_start() {
    settings_ = &engine::player_settings(engine());
    refresh();
}

void PlayerSettingsPage::on_frame() {
    if (listeningAction >= 0) {
        const engine::Input& in = input();
        const auto a = static_cast<Action>(listeningAction);
        for (KeyCode k : in.captured_keys()) {
            // Tested before binding, so Escape cannot be bound from this page, and it cancels a
            // wait for a gamepad button too.
            if (k == KeyCode::Escape) {
                CancelListen();
                break;
            }
            // While a gamepad button is awaited, other keys are passed over and the loop goes on
            // looking for Escape. Otherwise the first key is used and the rest of this frame's
            // keys are dropped.
            if (!listeningPad) {
                const engine::BindResult r = settings_->bind_key(a, k);
                stop_listening();
                say(r.message);
                break;
            }
        }
        // Checked again because the key loop may just have ended the wait; gamepad presses of the
        // same frame are then ignored.
        if (listeningAction >= 0)
            for (PadButton b : in.captured_pads()) {
                // Start cancels a wait for a key as well, so a player holding only a gamepad can
                // get out of it.
                if (b == PadButton::Start) {
                    CancelListen();
                    break;
                }
                if (listeningPad) {
                    const engine::BindResult r = settings_->bind_pad(a, b);
                    stop_listening();
                    say(r.message);
                    break;
                }
            }
    }
    // The binding code above does not redraw by itself; its new labels appear through this
    // comparison.
    if (settings_->revision() != shown_revision_) refresh();
}

void PlayerSettingsPage::on_disabled() {
    // A page that goes away mid-rebinding gives the keys back to the game.
    if (listeningAction >= 0) stop_listening();
}

void PlayerSettingsPage::Open() {
    if (returnPanel) returnPanel->set_active(false);
    page->set_active(true);
    // Clears the message left from the last time the page was used.
    say("");
    refresh();
}

void PlayerSettingsPage::Close() {
    // Ends a pending rebinding before the page is hidden, so that input capture is not left on.
    if (listeningAction >= 0) stop_listening();
    page->set_active(false);
    if (returnPanel) returnPanel->set_active(true);
}

// A negative count steps down. Because refresh() also records the revision, on_frame does not
// redraw the same change again.
void PlayerSettingsPage::step(FloatSetting s, float steps) {
    settings_->step(s, steps);
    refresh();
}

void PlayerSettingsPage::StepLookTouch(float steps) { step(FloatSetting::LookTouch, steps); }
void PlayerSettingsPage::StepLookMouse(float steps) { step(FloatSetting::LookMouse, steps); }
void PlayerSettingsPage::StepLookGamepad(float steps) { step(FloatSetting::LookGamepad, steps); }
void PlayerSettingsPage::StepFieldOfView(float steps) { step(FloatSetting::FieldOfView, steps); }
void PlayerSettingsPage::StepControlOpacity(float steps) { step(FloatSetting::ControlOpacity, steps); }
void PlayerSettingsPage::StepControlSize(float steps) { step(FloatSetting::ControlSize, steps); }

void PlayerSettingsPage::ToggleInvertY() {
    settings_->set_invert_y(!settings_->invert_y());
    refresh();
}

void PlayerSettingsPage::listen(float action, bool pad) {
    // The cast drops the fraction, so 2.9 selects action 2. Numbers outside 0 to action_count - 1
    // are ignored, leaving a wait already in progress as it was.
    const int a = static_cast<int>(action);
    if (a < 0 || a >= engine::action_count) return;
    const engine::ActionInfo& info = engine::action_info(static_cast<Action>(a));
    if (pad && !info.pad) return;
    listeningAction = a;
    listeningPad = pad;
    input().set_capture(true);
    if (listenPanel) listenPanel->set_active(true);
    set_text(listenText, pad ? fmt::format("Press a gamepad button for {}\n(Escape or Start cancels)", info.label)
                             : fmt::format("Press a key or mouse button for {}\n(Escape cancels)", info.label));
}

void PlayerSettingsPage::ListenKey(float action) { listen(action, false); }
void PlayerSettingsPage::ListenPad(float action) { listen(action, true); }

void PlayerSettingsPage::CancelListen() {
    // Without a pending wait this returns early, so the status keeps its last message instead of
    // turning to "Nothing changed".
    if (listeningAction < 0) return;
    stop_listening();
    say("Nothing changed");
}

// Shared end of a wait, whether it was bound, cancelled or cut short by closing. It leaves the
// status text to the caller.
void PlayerSettingsPage::stop_listening() {
    listeningAction = -1;
    listeningPad = false;
    input().set_capture(false);
    if (listenPanel) listenPanel->set_active(false);
}

void PlayerSettingsPage::DefaultBindings() {
    settings_->default_bindings();
    say("Keys and gamepad buttons are back to their defaults");
    refresh();
}

void PlayerSettingsPage::say(const std::string& text) { set_text(status, text); }

void PlayerSettingsPage::refresh() {
    // Until on_start has set settings_ there is nothing to show, so a call from Open() before then
    // is harmless.
    if (!settings_) return;
    shown_revision_ = settings_->revision();
    // The index is the FloatSetting value itself, so valueTexts has to follow the enum's order; a
    // shorter list leaves the remaining settings unshown.
    for (std::size_t i = 0; i < valueTexts.size() && i < engine::float_setting_count; ++i) {
        const auto s = static_cast<FloatSetting>(i);
        set_text(valueTexts[i], shown_value(s, settings_->get(s)));
    }
    set_text(invertText, settings_->invert_y() ? "ON" : "OFF");
    const engine::KeyBindings& b = settings_->bindings();
    // Gamepad labels are packed: if actions 0 and 2 have a button and 1 has none, they use rows 0
    // and 1. Key labels are indexed by the action number instead.
    std::size_t pad_row = 0;
    for (int i = 0; i < engine::action_count; ++i) {
        const auto a = static_cast<Action>(i);
        if (static_cast<std::size_t>(i) < keyTexts.size()) set_text(keyTexts[static_cast<std::size_t>(i)], engine::key_label(b.key(a)));
        if (auto p = b.pad(a)) {
            if (pad_row < padTexts.size()) set_text(padTexts[pad_row], engine::pad_label(*p));
            ++pad_row;
        }
    }
}

ENGINE_COMPONENT(PlayerSettingsPage, "PlayerSettingsPage") {
    using P = PlayerSettingsPage;
    t.field("page", &P::page);
    t.field("returnPanel", &P::returnPanel);
    t.field("valueTexts", &P::valueTexts);
    t.field("invertText", &P::invertText);
    t.field("keyTexts", &P::keyTexts);
    t.field("padTexts", &P::padTexts);
    t.field("status", &P::status);
    t.field("listenPanel", &P::listenPanel);
    t.field("listenText", &P::listenText);
    t.field("listeningAction", &P::listeningAction);
    t.field("listeningPad", &P::listeningPad);
    t.operation("Open", &P::Open);
    t.operation("Close", &P::Close);
    t.operation("StepLookTouch", &P::StepLookTouch);
    t.operation("StepLookMouse", &P::StepLookMouse);
    t.operation("StepLookGamepad", &P::StepLookGamepad);
    t.operation("StepFieldOfView", &P::StepFieldOfView);
    t.operation("StepControlOpacity", &P::StepControlOpacity);
    t.operation("StepControlSize", &P::StepControlSize);
    t.operation("ToggleInvertY", &P::ToggleInvertY);
    t.operation("ListenKey", &P::ListenKey);
    t.operation("ListenPad", &P::ListenPad);
    t.operation("CancelListen", &P::CancelListen);
    t.operation("DefaultBindings", &P::DefaultBindings);
}
