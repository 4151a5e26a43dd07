#pragma once
// What the bot decides, as pure functions: which button to press on the
// screen it sees, which level comes next, what to buy, whom to aim at, where
// to take cover, how to move the mouse and which movement keys to hold. The
// bot player (bot_player.h) feeds them what its eyes gathered and turns the
// answers into input; nothing here reads or changes a scene.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace bot {

using engine::vec2;
using engine::vec3;

// ---- the screen -----------------------------------------------------------------
// A button the player can see: on top where it is drawn, with its caption.
struct SeenButton {
    std::string label;  // the caption ("PLAY", "BUY  4000", "7"), trimmed
    std::string path;   // the object's path, for the report and for telling panels apart
    vec2 centre{0.f};   // screen pixels from the bottom left
    bool interactable = true;
};

struct Screen {
    std::vector<SeenButton> buttons;
    // The first button whose caption is `label` (case-insensitive, spaces
    // squeezed), interactable or not; null when none is seen.
    const SeenButton* find(std::string_view label) const;
    // The first interactable one.
    const SeenButton* find_open(std::string_view label) const;
    // The first interactable button whose path contains `part`.
    const SeenButton* find_in(std::string_view part, std::string_view label) const;
};

// Captions compared as a reader does: case and runs of spaces ignored.
bool same_caption(std::string_view a, std::string_view b);

// ---- levels ---------------------------------------------------------------------
// The next level to play: the lowest open one not yet won, or none.
std::optional<int> next_level(const std::set<int>& open, const std::set<int>& won);

// The kind of a level as its objectives show it.
enum class LevelKind { counting, survival, waves, arena };
LevelKind level_kind(bool counts_enemies, bool has_countdown, bool spawns_waves, bool deathmatch);
std::string_view kind_name(LevelKind k);

// The mode tab a level button sits on: "elite mission" for 1-8 and so on;
// "deathmatch" for the arena.
std::string mode_name(std::string_view tab_caption);

struct LevelResult {
    int level = 0;
    std::string mode;
    LevelKind kind = LevelKind::counting;
    bool won = false;
    float seconds = 0.f; // game seconds from the first frame of play to the end panel
    int hp_left = 0;
    int shots = 0;
    int hits = 0;
};
// "bot: level 3 (elite mission, survival) won in 61.2 s, HP left 54, shots 80, hits 31"
std::string format_result(const LevelResult& r);
// "bot: 25 of 25 levels won in 1834 s of play (27 played, 2 lost)"
std::string format_summary(const std::vector<LevelResult>& results, int levels_open_at_end, float seconds);

// ---- the shop ---------------------------------------------------------------------
// A weapon as the shop's weapon card describes it.
struct WeaponOffer {
    std::string name;
    int price = 0;          // coins; 0 when it is not for sale
    float per_minute = 0.f; // damage a minute: damage x pellets x rounds a minute
    bool owned = false;
};
// Damage a minute from a card's stats line: "Damage 28   Fire rate 750/min"
// gives 21000, "Damage 8 x 9   Fire rate 70/min" 5040; 0 when unreadable.
float damage_per_minute(std::string_view stats);
// The price on a buy caption ("BUY  4000" gives 4000), or 0.
int price_of(std::string_view caption);
// The offer to buy with `coins`: the one doing the most damage a minute among
// those for sale, not owned, affordable and better than every owned weapon.
std::optional<std::size_t> choose_purchase(const std::vector<WeaponOffer>& offers, int coins);

// ---- fighting ---------------------------------------------------------------------
struct SeenEnemy {
    vec3 position{0.f}; // where to aim (its chest)
    bool visible = false; // a ray from the eyes reaches it
    bool melee = false;   // it runs in to hit (zombies)
    bool alerted = false; // it has seen the player
};
// The enemy to deal with: the nearest visible one, a melee enemy close by
// first (within `danger_metres`); with none visible, the nearest of all (to
// walk to). None when the list is empty.
std::optional<std::size_t> choose_target(const std::vector<SeenEnemy>& enemies, vec3 eyes, float danger_metres = 6.f);

// Mouse motion that turns a view looking along `forward` toward `to` (both
// world directions), for a look of `degrees_per_unit` per unit of mouse axis;
// each axis capped at `max_units`. Positive x turns right, positive y up.
vec2 look_delta(vec3 forward, vec3 to, float degrees_per_unit, float max_units = 40.f);
// Angle in degrees between two directions.
float angle_between(vec3 a, vec3 b);

// The movement keys that walk the body facing `facing` (flattened) along
// `wish` (flattened); diagonals use two keys. Nothing when `wish` is short.
struct MoveKeys {
    bool forward = false, back = false, left = false, right = false;
    bool any() const { return forward || back || left || right; }
};
MoveKeys move_keys(vec3 facing, vec3 wish);

// Cover: of `candidates` (points on the walkable ground), the nearest to `me`
// from which none of `threats` can be seen, by `sees(point, threat)`. None
// when every candidate is seen.
std::optional<std::size_t> choose_cover(vec3 me, const std::vector<vec3>& threats, const std::vector<vec3>& candidates,
                                        const std::function<bool(vec3, vec3)>& sees);
// Hurt enough to hide: below `fraction` of the starting hit points.
bool should_take_cover(int hp, int start_hp, float fraction = 0.5f);
// Time to use a health kit: has one and is below `fraction` of the start.
bool should_use_kit(int hp, int start_hp, int kits, float fraction = 0.45f);

} // namespace bot
