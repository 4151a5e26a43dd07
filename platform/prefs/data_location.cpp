/*
 * Picks the preference file's path by trying sources in order and taking the first usable one. It
 * only builds the string; no folder or file is created or checked here.
 */
#include "platform/prefs/data_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// Unset and empty variables both come back empty, so callers need one test; building a string from
// null would be undefined.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// HOME can be missing under some service managers; the password database
// still knows the user's home.
std::string home_folder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no fixed limit.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry still returns 0, with found left null. pw_dir points into buf, so
    // the returned string must copy it.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string default_preferences_path() {
    const std::string xdg = env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg + "/fps/preferences.db";
    const std::string home = home_folder();
    if (!home.empty()) return home + "/.local/share/fps/preferences.db";
    return "preferences.db";
}

std::string resolve_preferences_path(std::optional<std::string> option_value) {
    if (option_value && !option_value->empty()) return std::move(*option_value);
    std::string from_env = env("FPS_PREFS");
    if (!from_env.empty()) return from_env;
    return default_preferences_path();
}

} // namespace engine
