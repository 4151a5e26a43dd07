// Scene files: any bytes load or give one clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Engine e(engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::load_scene_json(e, text, "fuzz.json");
    // A few frames, so what the scene sets up also runs.
    for (int i = 0; i < 3; ++i) e.step(1.f / 60.f);
    return 0;
}
