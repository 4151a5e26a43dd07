#pragma once
// BotPlayer: a player made of code. Before every frame it looks at what a
// person would see (the buttons on screen and their captions, the counts on
// the HUD, rays from the camera, the enemies' places as the minimap shows
// them, the ground as the navigation mesh has it) and answers with what a
// person would do: keys held, mouse motion, clicks at the buttons' places,
// all through the engine's input, as the window feeds it. It never calls a
// game operation and never moves an object.
//
// From the splash it walks the menu: opens the daily chest when it is ready,
// buys a better weapon when the coins allow, opens the mission screen, plays
// the lowest open level it has not won (the arena, the level after the
// last level button, last), goes
// back to the menu, and so on until every open level is won, a level is
// lost `max_attempts` times, or `time_limit` seconds of play have passed.
// Each level ends with a line on `out` (see bot_rules.h), the run with a
// summary.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bot/bot_rules.h"

namespace engine {
class Engine;
class GameObject;
} // namespace engine

namespace bot {

struct BotOptions {
    float frame_seconds = 1.f / 50.f; // the length of every frame the bot is given
    double time_limit = 3600.0;       // seconds of play (frames x frame length), then it stops
    int max_attempts = 3;             // tries at one level before it gives up on it
    // Levels it plays, in order, while they are open; empty: every open one.
    std::vector<int> only_levels;
    bool loop = false; // once all are won, start again from the first (the soak)
    // A person's limits: how fast the view turns, and how long from seeing a
    // new enemy to the first shot at it.
    float turn_degrees_per_second = 360.f;
    float reaction_seconds = 0.3f;
    // The bot's own randomness (reaction times, where on a body it aims),
    // apart from the game's: the same seed plays the same way.
    std::uint64_t seed = 1;
};

class BotPlayer {
public:
    BotPlayer(engine::Engine& e, BotOptions options, std::ostream& out);
    ~BotPlayer();

    // Looks and feeds the input for the next frame; call before each step.
    void before_frame();
    bool finished() const { return finished_; }
    // 0 when every level it set out to play was won.
    int exit_code() const;
    const std::vector<LevelResult>& results() const { return results_; }
    double seconds_played() const { return clock_; }
    // Hiding from the shooters that saw it (hurt), for tests and the trace.
    bool in_cover() const;

private:
    struct Fight;

    Screen look_at_screen() const;
    void click(const SeenButton& b, int wait_frames = 12);
    void release_play_keys();
    void in_menu(const Screen& s);
    void in_level(const Screen& s);
    void end_level(bool won);
    void finish();
    std::string text_at(std::string_view path) const;
    int number_at(std::string_view path) const;

    engine::Engine& e_;
    BotOptions opt_;
    std::ostream& out_;
    std::mt19937_64 random_;
    bool trace_ = false;
    double clock_ = 0.0;
    std::int64_t frame_ = 0;
    int wait_ = 0; // frames before the next menu decision
    bool finished_ = false;
    bool ending_ = false; // an end panel is up: the result is written, the menu is next

    // The menu walk.
    bool chest_checked_ = false;
    bool shop_checked_ = false;
    int shop_row_ = -1;
    std::vector<WeaponOffer> offers_;
    std::optional<std::size_t> buying_;
    int tab_scan_ = -1;       // the next mission tab to look at (-1: not scanning)
    std::string tab_on_show_; // the caption of the mission tab last pressed
    int arena_level_ = -1;    // the level the arena button plays: the one after the last level button
    int highest_button_ = 0;  // the highest level number on a button seen
    std::set<int> open_, won_, given_up_;
    std::map<int, int> attempts_;
    std::map<int, std::string> mode_of_;
    std::optional<int> chosen_;
    std::string scene_;

    // The level in play.
    std::unique_ptr<Fight> fight_;
    std::vector<LevelResult> results_;
};

} // namespace bot
