#pragma once
// Command-line options of the game executable. Parsing is pure (no files
// touched) so that every wrong form can be tested as a table; the app checks
// files and folders afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    bool help = false;
    bool headless = false;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> prefs_path;
    std::optional<std::int64_t> frames;  // stop after this many frames (0 allowed: load and stop)
    bool offline = false;
    bool touch = false; // play by touch, whatever the scene chooses
    std::optional<std::string> scenario;
    std::optional<std::string> assets;
    std::optional<std::string> scene;
    std::optional<std::string> screenshot;
    // Window size (--window WxH, each 1 to 16384) and frame cap (--fps-cap N,
    // none: vsync alone).
    int window_width = 1280;
    int window_height = 720;
    bool fullscreen = false;
    std::optional<int> fps_cap;
    // --bot: the bot plays from the splash; --bot-time: seconds of play
    // before it stops (3600 by default); --bot-levels: only these levels.
    bool bot = false;
    std::optional<double> bot_time;
    std::vector<int> bot_levels;
};

struct OptionsResult {
    AppOptions options;
    // 0: go on (or print help when options.help); 2: `error` names the problem.
    int exit_code = 0;
    std::string error;
};

// `args` without the program name. Accepts "--name value" and "--name=value".
OptionsResult parse_options(const std::vector<std::string>& args);
// The --help text.
std::string usage_text();

} // namespace engine
