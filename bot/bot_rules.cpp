/*
 * Pure decisions for the bot: values seen on screen or in the level go in, and a choice, key set,
 * mouse motion or line of text comes out. Nothing here keeps state between calls or touches the
 * engine, so the functions need no call order beyond feeding one's result to another. Caption text
 * goes through one normaliser before it is compared or mined for numbers. Those numbers rate and
 * price the weapon offers, from which a purchase is picked. The rest rank enemies and hiding
 * places by distance, and turn directions into look units and movement keys.
 */
#include "bot/bot_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace bot {

namespace {

// Lower-cases and collapses each run of whitespace to one space. A space is held back until the
// next visible character, so leading and trailing blanks vanish: "  Fire \n Rate " becomes "fire
// rate".
std::string squeeze(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        // The cast matters: isspace and its kin are undefined for negative values, which a plain
        // char can hold for non-ASCII bytes.
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The first whole number after `word` in `s` (case-insensitive), or -1.
float number_after(std::string_view s, std::string_view word, std::size_t* end = nullptr) {
    const std::string low = squeeze(s);
    const std::string w = squeeze(word);
    const auto at = low.find(w);
    if (at == std::string::npos) return -1.f;
    std::size_t i = at + w.size();
    while (i < low.size() && !std::isdigit(static_cast<unsigned char>(low[i]))) ++i;
    if (i >= low.size()) return -1.f;
    float v = 0.f;
    while (i < low.size() && std::isdigit(static_cast<unsigned char>(low[i]))) v = v * 10.f + float(low[i++] - '0');
    if (end) *end = i;
    return v;
}

vec3 flat(vec3 v) { return {v.x, 0.f, v.z}; }

} // namespace

bool same_caption(std::string_view a, std::string_view b) { return squeeze(a) == squeeze(b); }

// The first match wins even if it can't be pressed. The pointer refers into `buttons`, so it lasts
// only as long as that list is unchanged.
const SeenButton* Screen::find(std::string_view label) const {
    for (const auto& b : buttons)
        if (same_caption(b.label, label)) return &b;
    return nullptr;
}

const SeenButton* Screen::find_open(std::string_view label) const {
    for (const auto& b : buttons)
        if (b.interactable && same_caption(b.label, label)) return &b;
    return nullptr;
}

// `part` is matched against the raw path, case and spaces included, unlike the caption.
const SeenButton* Screen::find_in(std::string_view part, std::string_view label) const {
    for (const auto& b : buttons)
        if (b.interactable && b.path.find(part) != std::string::npos && same_caption(b.label, label)) return &b;
    return nullptr;
}

// The set iterates in ascending order, so the first level not won is the lowest: open {1, 2, 3}
// with won {1} gives 2.
std::optional<int> next_level(const std::set<int>& open, const std::set<int>& won) {
    for (int n : open)
        if (!won.count(n)) return n;
    return std::nullopt;
}

// The order of the tests is the priority: deathmatch overrides everything, and an enemy count
// outranks a countdown. Waves matter only when enemies are counted.
LevelKind level_kind(bool counts_enemies, bool has_countdown, bool spawns_waves, bool deathmatch) {
    if (deathmatch) return LevelKind::arena;
    if (counts_enemies) return spawns_waves ? LevelKind::waves : LevelKind::counting;
    if (has_countdown) return LevelKind::survival;
    return LevelKind::counting;
}

std::string_view kind_name(LevelKind k) {
    switch (k) {
    case LevelKind::counting: return "counting";
    case LevelKind::survival: return "survival";
    case LevelKind::waves: return "waves";
    case LevelKind::arena: return "arena";
    }
    return "?";
}

std::string mode_name(std::string_view tab_caption) {
    const std::string m = squeeze(tab_caption);
    return m.empty() ? "deathmatch" : m;
}

std::string format_result(const LevelResult& r) {
    return fmt::format("bot: level {} ({}, {}) {} in {:.1f} s, HP left {}, shots {}, hits {}", r.level, r.mode,
                       kind_name(r.kind), r.won ? "won" : "lost", r.seconds, r.hp_left, r.shots, r.hits);
}

std::string format_summary(const std::vector<LevelResult>& results, int levels_open_at_end, float seconds) {
    std::set<int> won, lost;
    for (const auto& r : results) (r.won ? won : lost).insert(r.level);
    // A level lost first and won later counts as won. With 1 won, 2 lost, 2 won, 3 lost, the line
    // says 2 levels won, 4 played, 2 lost, and lists only 3 as not won.
    for (int n : won) lost.erase(n);
    std::string lost_list;
    for (int n : lost) lost_list += (lost_list.empty() ? "" : ", ") + std::to_string(n);
    return fmt::format("bot: {} of {} levels won in {:.0f} s of play ({} played, {} lost){}", won.size(),
                       std::max<int>(levels_open_at_end, static_cast<int>(won.size() + lost.size())), seconds,
                       results.size(), std::count_if(results.begin(), results.end(), [](auto& r) { return !r.won; }),
                       lost_list.empty() ? "" : "; not won: " + lost_list);
}

// Damage times pellets times rate, or 0 when either number is missing: "Damage 8 x 9 Fire rate 60"
// gives 8 * 9 * 60 = 4320.
float damage_per_minute(std::string_view stats) {
    const float damage = number_after(stats, "damage");
    const float rate = number_after(stats, "fire rate");
    if (damage <= 0.f || rate <= 0.f) return 0.f;
    // "Damage 8 x 9": nine pellets of 8.
    const std::string head = squeeze(stats.substr(0, std::min(stats.size(), stats.find("Fire"))));
    float pellets = 1.f;
    if (const auto x = head.find(" x "); x != std::string::npos)
        if (const float p = number_after(std::string_view(head).substr(x), "x"); p > 0.f) pellets = p;
    return damage * pellets * rate;
}

// 0 stands for no price found, which choose_purchase skips.
int price_of(std::string_view caption) {
    const float v = number_after(caption, "buy");
    return v > 0.f ? static_cast<int>(v) : 0;
}

// Picks the strongest affordable offer that strictly beats the best weapon owned; on a tie the
// earlier one stays. An offer rated 0 is never picked, even with nothing owned.
std::optional<std::size_t> choose_purchase(const std::vector<WeaponOffer>& offers, int coins) {
    float best_owned = 0.f;
    for (const auto& o : offers)
        if (o.owned) best_owned = std::max(best_owned, o.per_minute);
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const auto& o = offers[i];
        if (o.owned || o.price <= 0 || o.price > coins || o.per_minute <= best_owned) continue;
        if (!pick || o.per_minute > offers[*pick].per_minute) pick = i;
    }
    return pick;
}

// Preference runs from the nearest visible melee enemy within `danger_metres`, to the nearest
// visible one, to the nearest at all. Only an empty list gives no target.
std::optional<std::size_t> choose_target(const std::vector<SeenEnemy>& enemies, vec3 eyes, float danger_metres) {
    std::optional<std::size_t> best, danger, any;
    float best_d = std::numeric_limits<float>::max(), danger_d = best_d, any_d = best_d;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const float d = glm::length(enemies[i].position - eyes);
        if (d < any_d) any_d = d, any = i;
        if (!enemies[i].visible) continue;
        if (d < best_d) best_d = d, best = i;
        if (enemies[i].melee && d < danger_metres && d < danger_d) danger_d = d, danger = i;
    }
    if (danger) return danger;
    if (best) return best;
    return any;
}

float angle_between(vec3 a, vec3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la <= 0.f || lb <= 0.f) return 0.f;
    // Rounding can push the cosine of near-parallel vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)));
}

vec2 look_delta(vec3 forward, vec3 to, float degrees_per_unit, float max_units) {
    if (degrees_per_unit <= 0.f || glm::length(to) <= 0.f) return vec2{0.f};
    // Yaw about +y (left-handed: +x is to the right of +z), pitch positive up.
    const float yaw_now = glm::degrees(std::atan2(forward.x, forward.z));
    const float yaw_to = glm::degrees(std::atan2(to.x, to.z));
    // Wrapped to the short way round: from 170 to -170 degrees the difference is -340, which
    // becomes +20.
    float dyaw = yaw_to - yaw_now;
    while (dyaw > 180.f) dyaw -= 360.f;
    while (dyaw < -180.f) dyaw += 360.f;
    const float pitch_now = glm::degrees(std::atan2(forward.y, std::hypot(forward.x, forward.z)));
    const float pitch_to = glm::degrees(std::atan2(to.y, std::hypot(to.x, to.z)));
    const float dpitch = pitch_to - pitch_now;
    // Converts degrees to input units and caps each axis on its own, so a large turn takes several
    // calls. At 0.1 degrees per unit, 20 degrees is 200 units, cut to `max_units`.
    auto cap = [&](float v) { return std::clamp(v / degrees_per_unit, -max_units, max_units); };
    return {cap(dyaw), cap(dpitch)};
}

MoveKeys move_keys(vec3 facing, vec3 wish) {
    MoveKeys k;
    const vec3 f = flat(facing), w = flat(wish);
    if (glm::length(w) < 0.05f || glm::length(f) < 1e-4f) return k;
    const vec3 fn = glm::normalize(f);
    const vec3 right{fn.z, 0.f, -fn.x}; // left-handed: right of +z is +x
    const vec3 wn = glm::normalize(w);
    // Cosines against the two axes: a wish 45 degrees to the right gives 0.71 for both and presses
    // two keys, while 10 degrees gives 0.98 and 0.17 and presses forward only.
    const float ahead = glm::dot(wn, fn), side = glm::dot(wn, right);
    // Eight directions: a key for each component above sin(22.5 degrees).
    constexpr float on = 0.38f;
    k.forward = ahead > on;
    k.back = ahead < -on;
    k.right = side > on;
    k.left = side < -on;
    return k;
}

std::optional<std::size_t> choose_cover(vec3 me, const std::vector<vec3>& threats, const std::vector<vec3>& candidates,
                                        const std::function<bool(vec3, vec3)>& sees) {
    std::optional<std::size_t> best;
    float best_d = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const float d = glm::length(candidates[i] - me);
        // Distance is tested first, so `sees` is not called for a spot that couldn't win anyway.
        if (d >= best_d) continue;
        bool hidden = true;
        for (const vec3& t : threats)
            if (sees(candidates[i], t)) {
                hidden = false;
                break;
            }
        // A spot must be hidden from every threat. With no threats the nearest candidate wins; if
        // all are seen, the result is empty.
        if (hidden) best_d = d, best = i;
    }
    return best;
}

// Strictly below the fraction: with 100 at the start and 0.5, 49 takes cover and 50 does not. An
// unknown start of 0 never does.
bool should_take_cover(int hp, int start_hp, float fraction) {
    return start_hp > 0 && static_cast<float>(hp) < fraction * static_cast<float>(start_hp);
}

bool should_use_kit(int hp, int start_hp, int kits, float fraction) {
    return kits > 0 && start_hp > 0 && static_cast<float>(hp) < fraction * static_cast<float>(start_hp);
}

} // namespace bot
