/*
 * Picks the UI font file: the FPS_FONT override first, then fixed system paths in order.
 */
#include "platform/ui/font.h"

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

namespace engine {

std::string find_ui_font(std::string& error) {
    std::error_code ec;
    // An empty FPS_FONT counts as unset. A wrong one is an error, with no fallback to the system
    // fonts.
    if (const char* env = std::getenv("FPS_FONT"); env && *env) {
        if (std::filesystem::is_regular_file(env, ec)) return env;
        error = fmt::format("FPS_FONT names '{}', which is not a font file; texts are not drawn", env);
        return {};
    }
    static const char* const candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    };
    for (const char* c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) return c;
    // The message names just the first candidate, though all three were tried.
    error = fmt::format("no UI font: {} is missing (install fonts-dejavu-core, or set FPS_FONT); texts are not drawn",
                        candidates[0]);
    return {};
}

} // namespace engine
