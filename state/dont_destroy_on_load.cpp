#include "state/dont_destroy_on_load.h"

#include "platform/core/engine.h"

bool DontDestroyOnLoad::created = false;

void DontDestroyOnLoad::on_created() {
    log().info("Dont destroy : " + game_object().name());
    if (created) {
        engine().destroy(game_object());
        return;
    }
    engine().dont_destroy_on_load(game_object());
    created = true;
}

ENGINE_COMPONENT(DontDestroyOnLoad, "DontDestroyOnLoad") {}
