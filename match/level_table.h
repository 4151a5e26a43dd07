#pragma once
// LevelTable: the game's levels as assets/levels.json lists them, the one
// source both scene generators and the match logic read. The game needs from
// it which mode each level belongs to (its panel flag, its openings), which
// levels leave a reached-level mark, and the arena's number; it checks each
// level's threat (the scene carries it as EnemyThreat) and keeps it. It is read once
// per engine, at the first start-up that asks, through the strict JSON reader;
// a broken table is one error line naming the file and the JSON path.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

// How a level looks when it starts: its sky, its sun and its fog (a mode's
// "look", or the arena's "arena_look"). Colours are r, g, b from 0 to 1.
struct LevelLook {
    std::array<float, 3> zenith{}, horizon{}, ground{}, fog{}, sun_color{}, ambient{};
    float sun_intensity = 1.f;
    float sun_pitch = 45.f; // degrees over the horizon
    float sun_yaw = 0.f;    // the way it shines, degrees about the vertical (0: towards +z)
    float sun_size = 2.5f;  // the disc's angular radius, degrees
    float fog_start = 30.f; // metres from the eye
    float fog_end = 150.f;
};

struct LevelMode {
    std::string name;
    // The one-shot key that reopens the menu on this mode's panel
    // ("EliteMissionPanel", "RoyaleBattlePanel" or "CombatFieldPanel").
    std::string_view panel_flag;
    // The mode opens levels of its own beyond "levelUnlock": its first level
    // by the switch picture, and the chosen level or a reached mark opens the
    // mode from its first level up to that one.
    bool openings = false;
    // Choosing one of its levels shows that level's information panel.
    bool info_panels = false;
    std::vector<int> levels; // its level numbers, ascending; never empty
    std::optional<LevelLook> look; // none: the scene's own sky and sun
};

struct LevelTable {
    static constexpr const char* asset_kind = "level_table";

    // How hard a level's enemies fight (its "threat" row).
    struct Threat {
        int damage = 0;       // a shooter's hit points per hit
        float accuracy = 0.f; // chance a shot that reaches the player hurts it, 0 to 1
        float range = 0.f;    // metres shooters fire from
        float reaction = 0.f; // seconds from spotting the player to the first shot
        int bite = 0;         // a zombie's hit points per hit
        float zombie_speed = 0.f; // metres a second zombies walk
    };

    struct Level {
        int mode = -1;     // index into `modes`; -1 for the arena
        bool mark = false; // the next-level button writes "level<N>" on reaching it
        std::optional<Threat> threat; // none: the enemies keep their templates' numbers
    };

    std::vector<LevelMode> modes;
    std::vector<Level> levels; // index = level number - 1, the arena included
    int arena = 0;             // the deathmatch level
    std::optional<LevelLook> arena_look;

    int level_count() const { return static_cast<int>(levels.size()); }
    // The mode of level n; null for the arena and for a number not in the table.
    const LevelMode* mode_of(int n) const;
    // The panel flag of level n's mode; empty for the arena and unknown numbers.
    std::string_view panel_flag(int n) const;
    bool has_mark(int n) const;
    // Level n's threat; null when it has none or n is not in the table.
    const Threat* threat_of(int n) const;
    // Level n's look: its mode's, or the arena's; null when it has none.
    const LevelLook* look_of(int n) const;
    // The highest level number that belongs to a mode (the menu's last level button).
    int last_mode_level() const;
};

// Reads a table from its text; false with `error` as "<label>: <JSON path>: <what>".
bool parse_level_table(const std::string& text, const std::string& label, LevelTable& out, std::string& error);

// The table of the engine's assets folder (levels.json), read at the first
// call and kept; null with `error` filled when it is missing or broken.
std::shared_ptr<const LevelTable> level_table(engine::Engine& e, std::string& error);
