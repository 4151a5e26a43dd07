#pragma once
// Where the preference file lives.
#include <optional>
#include <string>

namespace engine {

// $XDG_DATA_HOME/fps/preferences.db, else $HOME/.local/share/fps/preferences.db
// (a relative XDG_DATA_HOME is ignored, as the XDG rules ask). Without any home
// folder at all: preferences.db in the working folder.
std::string default_preferences_path();

// The --prefs option value if given, then $FPS_PREFS, then the default.
// Empty values count as not given.
std::string resolve_preferences_path(std::optional<std::string> option_value);

} // namespace engine
