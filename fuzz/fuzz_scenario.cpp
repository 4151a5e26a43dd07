// Scenario files: any bytes parse or give one clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// GameObject complete before the handles in these headers are used.
#include "platform/core/game_object.h"
#include "platform/scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::parse_scenario(text, "fuzz.json", std::filesystem::temp_directory_path());
    return 0;
}
