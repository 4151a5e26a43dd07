/*
 * Checks how parse_options turns a list of argument strings into an OptionsResult, and what
 * usage_text has to mention. Bad command lines expect exit code 2 and an error of one line, good
 * ones expect exit code 0 and the parsed values, and a request for help expects exit code 0 also
 * after another option. The tests call the parser directly and share no state, so they can run in
 * any order.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// One rejected command line; args holds the options alone, with no program name in front.
struct BadCase {
    std::vector<std::string> args;
    std::string message; // part of the one error line
};

TEST(AppOptions, WrongFormsAreOneLineAndExitCodeTwo) {
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit seed can hold, so it must be
    // refused and not wrapped to 0. Some rows break a rule between options and not the form of
    // one, such as --bot-time without --bot.
    const BadCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "--headless"}, "--seed needs a value"},
        {{"--seed", "12x"}, "--seed expects a whole number"},
        {{"--seed", "-3"}, "--seed expects a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed expects a whole number"},
        {{"--frames", "ten"}, "--frames expects a whole number of frames, got 'ten'"},
        {{"--frames=-1"}, "--frames expects a whole number"},
        {{"--prefs"}, "--prefs needs a value"},
        {{"--prefs="}, "--prefs needs a non-empty value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--scenario"}, "--scenario needs a value"},
        {{"--screenshot", "shot.png", "--headless"}, "--screenshot needs the window"},
        {{"--window", "0x720"}, "--window 0x720: width and height must be 1 to 16384"},
        {{"--window", "1280x100000"}, "must be 1 to 16384"},
        {{"--window", "1280"}, "--window expects WIDTHxHEIGHT"},
        {{"--window", "axb"}, "--window expects WIDTHxHEIGHT"},
        {{"--window=-5x10"}, "--window expects WIDTHxHEIGHT"},
        {{"--fps-cap", "0"}, "--fps-cap expects frames per second from 1 to 1000"},
        {{"--fps-cap", "fast"}, "--fps-cap expects"},
        {{"--bot-time", "60"}, "--bot-time and --bot-levels go with --bot"},
        {{"--bot", "--bot-time", "0"}, "--bot-time expects a whole number of seconds from 1"},
        {{"--bot", "--bot-levels", "1,,3"}, "--bot-levels expects level numbers such as 1,3,5, got '1,,3'"},
        {{"--bot", "--bot-levels", "0"}, "--bot-levels expects level numbers"},
        {{"--bot", "--scenario", "a.json"}, "--bot and --scenario each drive the game"},
    };
    for (const auto& c : cases) {
        const OptionsResult r = parse_options(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args.front();
        // The message is matched as a substring, so the wording around it may change without
        // breaking the table.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got: " << r.error;
        // A line break at the very end of the error would fail here too.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST(AppOptions, GoodFormsFillTheOptions) {
    // Mixes the two spellings of a value, "--seed N" and "--frames=N", in one command line. The
    // seed is 2^64 - 1, the largest that fits, and "GamePlay 1" shows that a value may contain a
    // space.
    const OptionsResult r = parse_options({"--headless", "--seed", "18446744073709551615", "--frames=120", "--offline",
                                           "--prefs", ":memory:", "--scenario", "a.json", "--assets=/tmp/a",
                                           "--scene", "GamePlay 1", "--window", "640x1136", "--fps-cap=30",
                                           "--fullscreen", "--touch"});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const AppOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.offline);
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.prefs_path, ":memory:");
    EXPECT_EQ(o.scenario, "a.json");
    EXPECT_EQ(o.assets, "/tmp/a");
    EXPECT_EQ(o.scene, "GamePlay 1");
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.window_width, 640);
    EXPECT_EQ(o.window_height, 1136);
    EXPECT_EQ(o.fps_cap, 30);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.touch);

    // With no arguments the window falls back to 1280x720, while the seed, the frame count and the
    // fps cap must read as not set.
    const OptionsResult none = parse_options({});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_FALSE(none.options.seed);
    EXPECT_FALSE(none.options.frames);
    EXPECT_EQ(none.options.window_width, 1280);
    EXPECT_EQ(none.options.window_height, 720);
    EXPECT_FALSE(none.options.fps_cap);
    EXPECT_FALSE(none.options.touch);
    EXPECT_FALSE(none.options.bot);

    const OptionsResult bot = parse_options({"--bot", "--bot-time=600", "--bot-levels", "1,3,25"});
    ASSERT_EQ(bot.exit_code, 0) << bot.error;
    EXPECT_TRUE(bot.options.bot);
    EXPECT_EQ(bot.options.bot_time, 600);
    // The list keeps the order given; an empty item, as in "1,,3", is an error in the table above.
    EXPECT_EQ(bot.options.bot_levels, (std::vector<int>{1, 3, 25}));
}

TEST(AppOptions, HelpWinsOverEverythingElseAndMentionsTheWindow) {
    // The first element spells out its type so that the braced lists after it convert to the same
    // one.
    for (const auto& args : {std::vector<std::string>{"--help"}, {"-h"}, {"--screenshot", "x.png", "--help"}}) {
        const OptionsResult r = parse_options(args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.options.help);
    }
    // An option added to the parser should be added to this list as well, or its absence from the
    // help text goes unnoticed.
    const std::string text = usage_text();
    for (const char* option : {"--headless", "--seed", "--prefs", "--frames", "--offline", "--scenario", "--assets",
                               "--scene", "--screenshot", "--window", "--fps-cap", "--fullscreen", "--touch", "--bot", "--bot-time", "--bot-levels", "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    EXPECT_NE(text.find("offscreen driver"), std::string::npos);
}

} // namespace
} // namespace engine
