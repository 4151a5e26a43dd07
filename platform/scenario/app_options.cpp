/*
 * Turns the command line into AppOptions, or into an error text with an exit code. parse_options
 * walks the arguments once: it looks each name up in option_specs, settles where its value comes
 * from, then stores it through a chain of name comparisons. The first bad argument ends the walk,
 * and a repeated option keeps its last value. Rules that concern the whole command line, such as
 * help and the screenshot refusal, are applied after the walk.
 */
#include "platform/scenario/app_options.h"

#include <charconv>
#include <string_view>

#include <fmt/format.h>

namespace engine {

namespace {

// Decides whether a value is required, and for text whether an empty one is refused. Empty seeds
// and counts are refused later by parse_whole.
enum class Arg { none, text, seed, count };

struct OptionSpec {
    std::string_view name;
    Arg arg;
};

// A name added here also needs a branch in parse_options and a line in usage_text; without the
// branch the option is accepted and has no effect.
constexpr OptionSpec option_specs[] = {
    {"--help", Arg::none},       {"--headless", Arg::none}, {"--offline", Arg::none},
    {"--seed", Arg::seed},       {"--frames", Arg::count},  {"--prefs", Arg::text},
    {"--scenario", Arg::text},   {"--assets", Arg::text},   {"--scene", Arg::text},
    {"--screenshot", Arg::text},
};

const OptionSpec* find_spec(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const auto& s : option_specs)
        if (s.name == name) return &s;
    return nullptr;
}

// Accepts digits and nothing else. The sign test keeps "-5" out of signed types, the end pointer
// test refuses "12x", and a number too large for N comes back as an error code.
template <class N>
bool parse_whole(std::string_view text, N& out) {
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

OptionsResult fail(std::string message) {
    OptionsResult r;
    r.exit_code = 2;
    r.error = std::move(message);
    return r;
}

} // namespace

OptionsResult parse_options(const std::vector<std::string>& args) {
    OptionsResult r;
    AppOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string_view name = a;
        std::optional<std::string> inline_value;
        // Splits at the first '=', so "--assets=a=b" gives the name "--assets" and the value
        // "a=b". Arguments without the leading "--" are left whole.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = std::string_view(a).substr(0, eq);
            inline_value = a.substr(eq + 1);
        }
        const OptionSpec* spec = find_spec(name);
        if (!spec) {
            if (a.empty() || a.front() != '-') return fail(fmt::format("unexpected argument '{}' (see --help)", a));
            return fail(fmt::format("unknown option '{}' (see --help)", std::string(name)));
        }
        std::string value;
        if (spec->arg == Arg::none) {
            if (inline_value) return fail(fmt::format("{} takes no value", spec->name));
        } else if (inline_value) {
            // The inline form is the way to pass a value that itself begins with "--", which the
            // separate form below takes for the next option.
            value = *inline_value;
        } else {
            // A following option is not a value: "--prefs --headless" is a missing value.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return fail(fmt::format("{} needs a value", spec->name));
            // Moves the loop index past the value, so it is not read again as an option.
            value = args[++i];
        }
        if (spec->arg == Arg::text && value.empty()) return fail(fmt::format("{} needs a non-empty value", spec->name));

        if (spec->name == "--help") o.help = true;
        else if (spec->name == "--headless") o.headless = true;
        else if (spec->name == "--offline") o.offline = true;
        else if (spec->name == "--seed") {
            std::uint64_t s = 0;
            if (!parse_whole(value, s))
                return fail(fmt::format("--seed expects a whole number from 0 to 18446744073709551615, got '{}'", value));
            o.seed = s;
        } else if (spec->name == "--frames") {
            std::int64_t n = 0;
            if (!parse_whole(value, n)) return fail(fmt::format("--frames expects a whole number of frames, got '{}'", value));
            o.frames = n;
        } else if (spec->name == "--prefs") o.prefs_path = value;
        else if (spec->name == "--scenario") o.scenario = value;
        else if (spec->name == "--assets") o.assets = value;
        else if (spec->name == "--scene") o.scene = value;
        else if (spec->name == "--screenshot") o.screenshot = value;
    }
    // Checked after the loop, so help wins over the screenshot refusal while a bad argument before
    // or after --help is still an error.
    if (o.help) return r;
    // There is no window yet, so every run is headless and cannot take a picture.
    if (o.screenshot) return fail("--screenshot needs a window; this build runs headless only (no window yet)");
    return r;
}

std::string usage_text() {
    return R"(Usage: fps [options]

Runs the game. There is no window yet: every run is headless (no window, no
sound), with the engine log on standard error.

Options:
  --help, -h          Show this text and exit.
  --headless          Run without window or sound (the only mode for now).
  --seed N            Seed the random source (0 to 2^64-1) to repeat a run.
  --prefs PATH        Preference database. Default: $FPS_PREFS, else
                      $XDG_DATA_HOME/fps/preferences.db, else
                      ~/.local/share/fps/preferences.db. ":memory:" keeps
                      nothing. Scenarios use ":memory:" unless this is given.
  --frames N          Stop after N frames of 1/60 s. Without it a headless
                      run goes on until the game quits. With --scenario it is
                      a frame budget: running out fails the scenario.
  --offline           Report the internet as unreachable.
  --scenario FILE     Drive the run with a scenario file and print a verdict
                      (format: docs/scenario-format.md).
  --assets DIR        Assets folder (scenes, templates, meshes...).
  --scene NAME        Start in this scene (a name from the scene index, or a
                      .json scene file) instead of the first one.
  --screenshot FILE   Save a picture of the first frame. Needs a window, so it
                      is refused for now.

Options given here override a scenario's own settings (seed, online, scene).
Exit codes: 0 success or scenario passed, 1 scenario failed, 2 bad command
line, unreadable file, malformed scenario or scene that cannot load.
)";
}

} // namespace engine
