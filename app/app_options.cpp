/*
 * Turns the argument list into an AppOptions record, or into the first error met. A table names
 * each option and the kind of value it takes; the loop looks an argument up there, settles where
 * its value comes from, and then converts and stores it in a chain of name comparisons. A new
 * option needs both a table entry and a branch in that chain: with the entry alone it is accepted
 * and does nothing. Rules that join two options are checked after the loop, so the order of the
 * arguments does not affect them.
 */
#include "app/app_options.h"

#include "platform/window/window.h"

#include <charconv>
#include <string_view>

#include <fmt/format.h>

namespace engine {

namespace {

// Only none and text are tested by the parser: none refuses a value, text refuses an empty one.
// The other kinds just mean that a value is needed, and the option's own branch checks its form
// and range.
enum class Arg { none, text, seed, count, size };

struct OptionSpec {
    std::string_view name;
    Arg arg;
};

constexpr OptionSpec option_specs[] = {
    {"--help", Arg::none},       {"--headless", Arg::none}, {"--offline", Arg::none},
    {"--seed", Arg::seed},       {"--frames", Arg::count},  {"--prefs", Arg::text},
    {"--scenario", Arg::text},   {"--assets", Arg::text},   {"--scene", Arg::text},
    {"--screenshot", Arg::text}, {"--window", Arg::size},    {"--fps-cap", Arg::count},
    {"--fullscreen", Arg::none}, {"--touch", Arg::none},   {"--bot", Arg::none},
    {"--bot-time", Arg::count},  {"--bot-levels", Arg::text},
};

// Matches whole names only, with no abbreviations. The alias -h is swapped for --help first, and
// callers compare spec->name instead of what was typed, so the alias needs no branch of its own.
// The pointer leads into the constant table and stays valid; null means the name is unknown.
const OptionSpec* find_spec(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const auto& s : option_specs)
        if (s.name == name) return &s;
    return nullptr;
}

// Succeeds only when the entire text is a number that fits N: "12x" stops the conversion at the x,
// before the end, and a number too large for N sets ec.
template <class N>
bool parse_whole(std::string_view text, N& out) {
    // The empty test must come first, since front() needs a character. The minus is refused here
    // because from_chars would accept it for signed types.
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// Starts from a fresh result, so options read before the mistake are dropped and hold their
// defaults.
OptionsResult fail(std::string message) {
    OptionsResult r;
    r.exit_code = 2;
    r.error = std::move(message);
    return r;
}

} // namespace

// When an option is repeated the last value wins: "--seed 1 --seed 2" gives 2. A mistake anywhere
// returns at once, even after --help.
OptionsResult parse_options(const std::vector<std::string>& args) {
    OptionsResult r;
    AppOptions& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string_view name = a;
        std::optional<std::string> inline_value;
        // The split is at the first '=', so "--scene=a=b" gives the value "a=b". Only arguments
        // that begin with two dashes are split; "-h=1" stays whole and is reported as unknown.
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
            // Tests whether a value was attached, not whether it has text, so "--headless=" is
            // refused too.
            if (inline_value) return fail(fmt::format("{} takes no value", spec->name));
        } else if (inline_value) {
            value = *inline_value;
        } else {
            // A following option is not a value: "--prefs --headless" is a missing value.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return fail(fmt::format("{} needs a value", spec->name));
            // Moving i past the value keeps the loop from reading it as an option. A value with a
            // single leading dash is accepted here; one that begins with two dashes has to be
            // attached with '='.
            value = args[++i];
        }
        if (spec->arg == Arg::text && value.empty()) return fail(fmt::format("{} needs a non-empty value", spec->name));

        if (spec->name == "--help") o.help = true;
        else if (spec->name == "--headless") o.headless = true;
        else if (spec->name == "--offline") o.offline = true;
        else if (spec->name == "--touch") o.touch = true;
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
        else if (spec->name == "--fullscreen") o.fullscreen = true;
        else if (spec->name == "--window") {
            // In "1280x720" x is 4, so the parts are "1280" and "720". A second separator stays in
            // the height part, "720x2", and parse_whole refuses it there.
            const auto x = value.find_first_of("xX");
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_whole(std::string_view(value).substr(0, x), w) ||
                !parse_whole(std::string_view(value).substr(x + 1), h))
                return fail(fmt::format("--window expects WIDTHxHEIGHT such as 1280x720, got '{}'", value));
            // Checked apart from the form, so that a well-formed size out of range gets a message
            // with the limits.
            if (w < 1 || h < 1 || w > max_window_side || h > max_window_side)
                return fail(fmt::format("--window {}: width and height must be 1 to {}", value, max_window_side));
            o.window_width = w;
            o.window_height = h;
        } else if (spec->name == "--fps-cap") {
            int n = 0;
            // Zero is refused and does not mean "no cap"; leaving the option out does, as fps_cap
            // then stays empty.
            if (!parse_whole(value, n) || n < 1 || n > 1000)
                return fail(fmt::format("--fps-cap expects frames per second from 1 to 1000, got '{}'", value));
            o.fps_cap = n;
        } else if (spec->name == "--bot") o.bot = true;
        else if (spec->name == "--bot-time") {
            int n = 0;
            if (!parse_whole(value, n) || n < 1)
                return fail(fmt::format("--bot-time expects a whole number of seconds from 1, got '{}'", value));
            o.bot_time = n;
        } else if (spec->name == "--bot-levels") {
            // A repeated --bot-levels replaces the earlier list instead of adding to it.
            o.bot_levels.clear();
            std::string_view rest = value;
            // For "1,3,5" the first pass reads "1" and leaves "3,5"; the last finds no comma,
            // reads all that remains and ends the loop. An empty piece, as in "1,,3" or "1,",
            // fails the parse. Order and duplicates are kept.
            while (true) {
                const auto comma = rest.find(',');
                int n = 0;
                if (!parse_whole(rest.substr(0, comma), n) || n < 1 || n > 1000)
                    return fail(fmt::format("--bot-levels expects level numbers such as 1,3,5, got '{}'", value));
                o.bot_levels.push_back(n);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
    }
    // Help comes before the rules below, so "--help --bot-time 5" still shows the text.
    if (o.help) return r;
    if (o.screenshot && o.headless) return fail("--screenshot needs the window; it cannot be used with --headless");
    if ((o.bot_time || !o.bot_levels.empty()) && !o.bot) return fail("--bot-time and --bot-levels go with --bot");
    if (o.bot && o.scenario) return fail("--bot and --scenario each drive the game; give one of them");
    return r;
}

// Written by hand and not built from the option table, so a new option, default or limit must be
// entered here as well. Everything inside the raw string, line breaks and indentation included, is
// printed as it stands.
std::string usage_text() {
    return R"(Usage: fps [options]

Runs the game in a window, or headless (no window, no sound) with
--headless or when there is no display. The engine log goes to standard
error.

Options:
  --help, -h          Show this text and exit.
  --headless          Run without window or sound (tests and CI do).
  --window WxH        Window size, 1280x720 by default (each side 1 to 16384).
  --fullscreen        Start fullscreen (F11 or Alt+Enter toggles it).
  --fps-cap N         At most N frames per second (vsync is on as well).
  --seed N            Seed the random source (0 to 2^64-1) to repeat a run.
  --prefs PATH        Preference database. Default: $FPS_PREFS, else
                      $XDG_DATA_HOME/fps/preferences.db, else
                      ~/.local/share/fps/preferences.db. ":memory:" keeps
                      nothing. Scenarios use ":memory:" unless this is given.
  --frames N          Stop after N frames of 1/60 s. Without it a headless
                      run goes on until the game quits. With --scenario it is
                      a frame budget: running out fails the scenario.
  --offline           Report the internet as unreachable.
  --touch             Play by touch: the levels show their on-screen use
                      button and take the on-screen controls as a phone does.
  --scenario FILE     Drive the run with a scenario file and print a verdict
                      (format: docs/scenario-format.md).
  --assets DIR        Assets folder (scenes, templates, meshes...).
  --scene NAME        Start in this scene (a name from the scene index, or a
                      .json scene file) instead of the first one.
  --screenshot FILE   Save a PNG of the last frame drawn: after --frames N
                      frames (1 without it), or when a scenario ends. Works
                      with no display through SDL's offscreen driver.
  --bot               A bot plays: from the splash through the menu, every
                      open level in order (then the arena), shopping and
                      opening the daily chest on the way, with the input a
                      player has. One line per level and a summary on
                      standard output; exit 0 when every level was won.
                      Headless it plays as fast as it can; in a window, at
                      the pace a person can watch.
  --bot-time N        The bot stops after N seconds of play (default 3600).
  --bot-levels LIST   The bot plays only these levels (e.g. 1,3,5,25), in
                      order, once each is open.

Options given here override a scenario's own settings (seed, online, scene,
touch_play).
Exit codes: 0 success or scenario passed, 1 scenario failed (or the bot
lost a level), 2 bad command
line, unreadable file, malformed scenario or scene that cannot load.
)";
}

} // namespace engine
