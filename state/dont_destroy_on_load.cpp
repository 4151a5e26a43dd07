#include "state/dont_destroy_on_load.h"

#include "platform/engine/engine.h"

bool DontDestroyOnLoad::created = false;

void DontDestroyOnLoad::on_created() {
    log().info("Dont destroy : " + game_object().name());
    if (created) {
        // At once, not at the end of the frame: its object's other components
        // must never start.
        engine().destroy_now(game_object());
        return;
    }
    engine().dont_destroy_on_load(game_object());
    created = true;
}

ENGINE_COMPONENT(DontDestroyOnLoad, "DontDestroyOnLoad") {}
