#pragma once
// The UI font: DejaVu Sans from the system's fonts (Debian's
// fonts-dejavu-core), found at run time. FPS_FONT names another .ttf file.
#include <string>

namespace engine {

// The font file to use, or "" with `error` (one line naming where it looked).
std::string find_ui_font(std::string& error);

} // namespace engine
