/*
 * Puts a sign up on request and lets each frame wear down its remaining real time until the sign
 * is hidden.
 */
#include "menu/button_notice.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"

void ButtonNotice::Show() {
    notice->set_active(true);
    shown_left_ = seconds;
}

void ButtonNotice::on_frame() {
    // With `seconds` at 0 this returns every frame, so the sign stays up.
    if (shown_left_ <= 0.f) return;
    shown_left_ -= time().unscaled_frame_time();
    if (shown_left_ <= 0.f) notice->set_active(false);
}

ENGINE_COMPONENT(ButtonNotice, "ButtonNotice") {
    t.field("notice", &ButtonNotice::notice);
    t.field("seconds", &ButtonNotice::seconds);
    t.operation("Show", &ButtonNotice::Show);
}
