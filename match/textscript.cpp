/*
 * The waits overlap, so the earliest one decides when the popup goes; the image and its parent are
 * switched off together.
 */
#include "match/textscript.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

void textscript::on_frame() { start_sequence(Textw8()); }

engine::Sequence textscript::Textw8() {
    co_await engine::wait_seconds(timew8);
    txtimage->set_active(false);
    parent->set_active(false);
}

ENGINE_COMPONENT(textscript, "textscript") {
    t.field("txtimage", &textscript::txtimage);
    t.field("timew8", &textscript::timew8);
    t.field("parent", &textscript::parent);
}
