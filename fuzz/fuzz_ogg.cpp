// Sound file headers: any bytes give a clip or one clear error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    engine::parse_ogg_clip(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ogg", error);
    return 0;
}
