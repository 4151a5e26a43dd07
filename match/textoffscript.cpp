/*
 * Starts a single delayed hide when the component starts; nothing here repeats it, so showing the
 * text again later leaves it visible.
 */
#include "match/textoffscript.h"

#include "platform/core/game_object.h"
#include "platform/core/registry.h"

engine::Ref<textoffscript> textoffscript::instance;

void textoffscript::on_created() { instance = *this; }
void textoffscript::on_start() { start_sequence(txtoff()); }

engine::Sequence textoffscript::txtoff() {
    co_await engine::wait_seconds(0.8f);
    txt->set_active(false);
}

ENGINE_COMPONENT(textoffscript, "textoffscript") { t.field("txt", &textoffscript::txt); }
