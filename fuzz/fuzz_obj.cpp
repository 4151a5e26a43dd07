// Mesh files (.obj text): any bytes give a mesh or one clear error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/render/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    engine::parse_obj_mesh(std::string(reinterpret_cast<const char*>(data), size), "fuzz.obj", error);
    return 0;
}
