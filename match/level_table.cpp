/*
 * Turns the JSON text of the level table into a LevelTable and answers lookups by level number.
 * level_table asks the engine's assets for it, which run the loader registered here; the loader
 * hands the file's text to parse_level_table, and that runs read on a local table. A failed check
 * throws Bad, which becomes one error line, so the caller's table is written only once the whole
 * document has passed. read takes modes, levels, arena and threat in that order, because the later
 * parts refer to what the earlier ones stored. Level numbers start at 1, while the vector behind
 * them is indexed by number - 1.
 */
#include "match/level_table.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/assets.h"
#include "platform/engine/engine.h"
#include "platform/scene/json_text.h"
#include "state/saved_keys.h"

using json = nlohmann::json;

namespace {

// The main menu has a panel, and a flag to reopen it, for these modes only.
constexpr std::array<std::string_view, 3> mode_panels{key::EliteMissionPanel, key::RoyaleBattlePanel,
                                                      key::CombatFieldPanel};
constexpr std::array<std::string_view, 3> level_kinds{"count", "survive", "waves"};
// Far beyond any table we ship; keeps a typo like 10000 from sizing the table.
constexpr int max_level_number = 999;

// Carries the message of a failed check from any depth up to parse_level_table, which puts the
// label in front; `what` therefore starts with the JSON path.
struct Bad {
    std::string what;
};

// An empty `where` is the document's root and prints as "/". The object test comes first, because
// find on another JSON type simply finds nothing and the error would wrongly speak of a missing
// key. The result refers into `o`, so it lives only as long as the document.
const json& need(const json& o, const std::string& where, const char* key) {
    if (!o.is_object()) throw Bad{fmt::format("{}: expects an object", where.empty() ? "/" : where)};
    auto it = o.find(key);
    if (it == o.end()) throw Bad{fmt::format("{}: missing '{}'", where.empty() ? "/" : where, key)};
    return *it;
}

std::string got(const json& v) { return v.dump(); }

// Returns a reference into the document; copy the string if it has to outlast the parse.
const std::string& need_string(const json& o, const std::string& where, const char* key) {
    const json& v = need(o, where, key);
    if (!v.is_string()) throw Bad{fmt::format("{}/{}: expects a string, got {}", where, key, got(v))};
    return v.get_ref<const std::string&>();
}

bool need_bool(const json& o, const std::string& where, const char* key) {
    const json& v = need(o, where, key);
    if (!v.is_boolean()) throw Bad{fmt::format("{}/{}: expects true or false, got {}", where, key, got(v))};
    return v.get<bool>();
}

// Only an absent key means false; a key that is there with another type, null included, is still
// an error.
bool optional_bool(const json& o, const std::string& where, const char* key) {
    return o.contains(key) ? need_bool(o, where, key) : false;
}

int need_number(const json& o, const std::string& where) {
    const json& v = need(o, where, "number");
    // The type test has to stand first: get on a string would throw the JSON library's own
    // exception, which parse_level_table does not catch. Reading as long long before narrowing
    // keeps 4294967297 from wrapping round to level 1.
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > max_level_number)
        throw Bad{fmt::format("{}/number: expects a level number from 1 to {}, got {}", where, max_level_number,
                              got(v))};
    return v.get<int>();
}

double need_range(const json& o, const std::string& where, const char* key, double low, double high,
                  bool whole) {
    const json& v = need(o, where, key);
    // `whole` goes by how the number is written, not by its value: 20 passes, 20.0 does not. Both
    // bounds are included.
    const bool ok = whole ? v.is_number_integer() : v.is_number();
    if (!ok || v.get<double>() < low || v.get<double>() > high)
        throw Bad{fmt::format("{}/{}: expects {} from {} to {}, got {}", where, key, whole ? "a whole number" : "a number",
                              low, high, got(v))};
    return v.get<double>();
}

// The same keys and bounds as scripts/level_table.py's THREAT.
LevelTable::Threat read_threat(const json& o, const std::string& at) {
    // A row must give all six values, since need_range also throws on a missing key; the zeros in
    // Threat never stand in for a forgotten one.
    LevelTable::Threat t;
    t.damage = static_cast<int>(need_range(o, at, "damage", 0, 100, true));
    t.accuracy = static_cast<float>(need_range(o, at, "accuracy", 0, 1, false));
    t.range = static_cast<float>(need_range(o, at, "range", 1, 100, false));
    t.reaction = static_cast<float>(need_range(o, at, "reaction", 0, 10, false));
    t.bite = static_cast<int>(need_range(o, at, "bite", 0, 100, true));
    t.zombie_speed = static_cast<float>(need_range(o, at, "zombie_speed", 0.5, 10, false));
    return t;
}

// The same keys and bounds as scripts/level_table.py's LOOK_COLOURS and LOOK_NUMBERS.
std::optional<LevelLook> read_look(const json& owner, const std::string& owner_at, const char* key) {
    // `owner` must already be known to be an object. The test also guards the lookup below, as []
    // on a const object requires the key to exist.
    if (!owner.contains(key)) return std::nullopt;
    const json& o = owner[key];
    const std::string at = owner_at + "/" + key;
    if (!o.is_object()) throw Bad{fmt::format("{}: expects an object, got {}", at, got(o))};
    LevelLook look;
    // Pairs each colour key with the field it fills; the loop below reads through these pointers,
    // and the unknown-key check reuses the names.
    const std::pair<const char*, std::array<float, 3>*> colours[] = {
        {"zenith", &look.zenith}, {"horizon", &look.horizon},     {"ground", &look.ground},
        {"fog", &look.fog},       {"sun_color", &look.sun_color}, {"ambient", &look.ambient}};
    for (const auto& [name, out] : colours) {
        const json& c = need(o, at, name);
        // The size is settled before an element is touched: [0.2, 0.4] fails here, so the loop
        // never indexes past its end.
        bool ok = c.is_array() && c.size() == 3;
        for (std::size_t i = 0; ok && i < 3; ++i) ok = c[i].is_number() && c[i].get<double>() >= 0 && c[i].get<double>() <= 1;
        if (!ok) throw Bad{fmt::format("{}/{}: expects [r, g, b] from 0 to 1, got {}", at, name, got(c))};
        for (std::size_t i = 0; i < 3; ++i) (*out)[i] = c[i].get<float>();
    }
    const auto number = [&](const char* name, double low, double high) {
        return static_cast<float>(need_range(o, at, name, low, high, false));
    };
    look.sun_intensity = number("sun_intensity", 0, 4);
    look.sun_pitch = number("sun_pitch", 1, 90);
    look.sun_yaw = number("sun_yaw", -360, 360);
    look.sun_size = number("sun_size", 0, 30);
    look.fog_start = number("fog_start", 0, 1000);
    look.fog_end = number("fog_end", 1, 1000);
    // The two ranges overlap, so values that pass singly can still clash: 200 and 150 are refused
    // here, and so are two equal distances.
    if (look.fog_start >= look.fog_end)
        throw Bad{fmt::format("{}/fog_start: fog starts at {} m, not before its end at {} m", at, look.fog_start,
                              look.fog_end)};
    // A number read above must be listed here too, or a table that gives it is refused for an
    // unknown key. Colours need no second list.
    constexpr std::array<std::string_view, 6> numbers{"sun_intensity", "sun_pitch", "sun_yaw",
                                                      "sun_size",      "fog_start", "fog_end"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string& name = it.key();
        bool known = std::find(numbers.begin(), numbers.end(), name) != numbers.end();
        for (const auto& c : colours) known = known || name == c.first;
        if (!known) throw Bad{fmt::format("{}: unknown key '{}'", at, name)};
    }
    return look;
}

// Joins the names for an error message, as in "count, survive, waves".
template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& names) {
    std::string s;
    for (std::string_view n : names) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

// Expects an empty `t`, as modes and levels are appended to it. A throw leaves it half filled.
void read(const json& doc, LevelTable& t) {
    if (!doc.is_object()) throw Bad{"/: expects an object with \"modes\", \"levels\" and \"arena\""};
    const json& modes = need(doc, "", "modes");
    if (!modes.is_array() || modes.empty()) throw Bad{"/modes: expects a list of modes"};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const std::string where = fmt::format("/modes/{}", i);
        LevelMode m;
        m.name = need_string(modes[i], where, "name");
        // Levels name their mode by string and the search takes the first match, so a second mode
        // of the same name could never get a level.
        for (const LevelMode& other : t.modes)
            if (other.name == m.name) throw Bad{fmt::format("{}/name: mode '{}' given twice", where, m.name)};
        const std::string& panel = need_string(modes[i], where, "panel");
        auto known = std::find(mode_panels.begin(), mode_panels.end(), panel);
        if (known == mode_panels.end())
            throw Bad{fmt::format("{}/panel: no menu panel '{}' (panels: {})", where, panel, listed(mode_panels))};
        // Takes the view from mode_panels rather than from `panel`, whose string goes away with
        // the document while the table lives on.
        m.panel_flag = *known;
        m.openings = need_bool(modes[i], where, "openings");
        m.info_panels = need_bool(modes[i], where, "info_panels");
        m.look = read_look(modes[i], where, "look");
        t.modes.push_back(std::move(m));
    }

    // Shared by the levels and the arena, so a number is taken once across both. If /levels/12
    // repeats the 9 of /levels/8, the error reads "/levels/12/number: level 9 is also /levels/8".
    std::map<int, std::string> seen; // number -> where it was given
    std::map<int, LevelTable::Level> rows;
    const auto take_number = [&](const json& row, const std::string& where) {
        const int n = need_number(row, where);
        if (auto it = seen.find(n); it != seen.end())
            throw Bad{fmt::format("{}/number: level {} is also {}", where, n, it->second)};
        seen.emplace(n, where);
        return n;
    };

    const json& levels = need(doc, "", "levels");
    if (!levels.is_array()) throw Bad{fmt::format("/levels: expects a list of levels, got {}", got(levels))};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string where = fmt::format("/levels/{}", i);
        const json& row = levels[i];
        const int n = take_number(row, where);
        const std::string& mode = need_string(row, where, "mode");
        auto m = std::find_if(t.modes.begin(), t.modes.end(), [&](const LevelMode& x) { return x.name == mode; });
        if (m == t.modes.end()) {
            std::string names;
            for (const LevelMode& x : t.modes) names += (names.empty() ? "" : ", ") + x.name;
            throw Bad{fmt::format("{}/mode: unknown mode '{}' (modes: {})", where, mode, names)};
        }
        const std::string& kind = need_string(row, where, "kind");
        if (std::find(level_kinds.begin(), level_kinds.end(), kind) == level_kinds.end())
            throw Bad{fmt::format("{}/kind: unknown kind '{}' (kinds: {})", where, kind, listed(level_kinds))};
        // The mode is kept as an index, 2 for the third one, which stays right when the table is
        // moved or copied. The kind is only checked, not stored.
        rows[n] = {static_cast<int>(m - t.modes.begin()), optional_bool(row, where, "mark"), std::nullopt};
        m->levels.push_back(n);
    }

    const json& arena = need(doc, "", "arena");
    t.arena = take_number(arena, "/arena");
    if (const std::string& kind = need_string(arena, "/arena", "kind"); kind != "arena")
        throw Bad{fmt::format("/arena/kind: the arena's kind is \"arena\", got \"{}\"", kind)};
    // Mode -1 is what makes mode_of answer null for the arena; its row still counts in the
    // numbering below.
    rows[t.arena] = {-1, false, std::nullopt};
    t.arena_look = read_look(doc, "", "arena_look");

    // LevelManager's roots are indexed by number: a gap would shift every level after it.
    const int count = static_cast<int>(rows.size());
    // The numbers are distinct, so finding all of 1 to count also proves that none lies above it.
    // With 1, 2 and 4 the count is 3, and 3 is reported missing.
    for (int n = 1; n <= count; ++n)
        if (!rows.contains(n))
            throw Bad{fmt::format("/levels: no level {}; levels are numbered 1 to {} without a gap", n, count)};
    for (std::size_t i = 0; i < t.modes.size(); ++i) {
        // last_mode_level calls back() on each list, which needs at least one entry, and takes it
        // for the highest number, which needs the sort: rows may come in any order.
        if (t.modes[i].levels.empty())
            throw Bad{fmt::format("/modes/{}: mode '{}' has no level", i, t.modes[i].name)};
        std::sort(t.modes[i].levels.begin(), t.modes[i].levels.end());
    }

    // Optional: a level without an entry keeps its enemies' template numbers.
    if (doc.contains("threat")) {
        const json& threats = doc["threat"];
        if (!threats.is_array()) throw Bad{fmt::format("/threat: expects a list, got {}", got(threats))};
        std::map<int, std::string> given;
        for (std::size_t i = 0; i < threats.size(); ++i) {
            const std::string where = fmt::format("/threat/{}", i);
            const json& v = need(threats[i], where, "level");
            // Each test shields the next: the type before get, the range before narrowing to int.
            // The arena is in `rows` as well, so it may have a threat.
            const bool known = v.is_number_integer() && v.get<long long>() >= 1 &&
                               v.get<long long>() <= max_level_number && rows.contains(v.get<int>());
            if (!known) throw Bad{fmt::format("{}/level: no level {} in the table", where, got(v))};
            const int n = v.get<int>();
            // `seen` cannot serve here, since it already holds every level; `given` tracks the
            // threat rows alone.
            if (auto it = given.find(n); it != given.end())
                throw Bad{fmt::format("{}/level: level {} is also {}", where, n, it->second)};
            given.emplace(n, where);
            rows[n].threat = read_threat(threats[i], where);
        }
    }
    // The map runs in ascending order and has no gap, so level n lands at index n - 1, where the
    // lookups expect it.
    for (const auto& [n, level] : rows) t.levels.push_back(level);
}

// The bool exists only to give the registration an initialiser to run in, ahead of the first
// level_table call.
const bool loader_registered = [] {
    engine::Assets::register_kind(LevelTable::asset_kind, [](const std::filesystem::path& root, const std::string& name,
                                                             std::string& error) -> std::shared_ptr<const void> {
        const std::filesystem::path file = root / (name + ".json");
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = fmt::format("{}: cannot read the level table", file.string());
            return nullptr;
        }
        std::stringstream text;
        text << in.rdbuf();
        auto table = std::make_shared<LevelTable>();
        // The file's path serves as the label, so errors inside the table name the file just as
        // the unreadable case above does.
        if (!parse_level_table(text.str(), file.string(), *table, error)) return nullptr;
        return table;
    });
    return true;
}();

} // namespace

// In a table of 25 levels, 0 and 26 give null, and 9 reads levels[8]. The pointer leads into this
// table, so the caller must keep the table alive while using it.
const LevelMode* LevelTable::mode_of(int n) const {
    if (n < 1 || n > level_count()) return nullptr;
    const int m = levels[static_cast<std::size_t>(n - 1)].mode;
    return m < 0 ? nullptr : &modes[static_cast<std::size_t>(m)];
}

std::string_view LevelTable::panel_flag(int n) const {
    const LevelMode* m = mode_of(n);
    return m ? m->panel_flag : std::string_view{};
}

bool LevelTable::has_mark(int n) const { return n >= 1 && n <= level_count() && levels[std::size_t(n - 1)].mark; }

// Tells apart "no threat given" (null) from a threat whose values are 0. The pointer is valid as
// long as the table is.
const LevelTable::Threat* LevelTable::threat_of(int n) const {
    if (n < 1 || n > level_count()) return nullptr;
    const auto& t = levels[std::size_t(n - 1)].threat;
    return t ? &*t : nullptr;
}

const LevelLook* LevelTable::look_of(int n) const {
    // The arena has to be asked for first: mode_of gives null for it, and its own look would be
    // lost.
    if (n == arena) return arena_look ? &*arena_look : nullptr;
    const LevelMode* m = mode_of(n);
    return m && m->look ? &*m->look : nullptr;
}

// Relies on read having sorted each list and refused empty ones. Modes of 1-8, 9-16 and 17-24 give
// 24; an arena numbered 25 belongs to no mode and does not count.
int LevelTable::last_mode_level() const {
    int last = 0;
    for (const LevelMode& m : modes) last = std::max(last, m.levels.back());
    return last;
}

// `out` is left untouched on failure, because the reading goes into a local table that is moved
// over at the end.
bool parse_level_table(const std::string& text, const std::string& label, LevelTable& out, std::string& error) {
    json doc;
    if (!engine::parse_json_text(text, label, doc, error)) return false;
    LevelTable t;
    try {
        read(doc, t);
    } catch (const Bad& bad) {
        error = label + ": " + bad.what;
        return false;
    }
    out = std::move(t);
    return true;
}

// The cast from an untyped pointer holds because the loader registered for this kind makes nothing
// but a LevelTable; a null result stays null.
std::shared_ptr<const LevelTable> level_table(engine::Engine& e, std::string& error) {
    return std::static_pointer_cast<const LevelTable>(e.assets().load(LevelTable::asset_kind, "levels", error));
}
