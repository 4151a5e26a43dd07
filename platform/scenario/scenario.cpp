/*
 * Turns the JSON text of a scenario into a checked list of steps, so that a wrong name, type,
 * range or key is reported before a run begins. load_scenario_file reads the text and
 * parse_scenario passes it to parse_top, which reads the settings and calls parse_step for each
 * entry of "steps". Members notes which keys of an object were taken and refuses the rest. The
 * reading helpers throw ParseError with a JSON path, which parse_scenario turns into an error
 * text. Component types and recorders are looked up while parsing, so they must be registered by
 * then.
 */
#include "platform/scenario/scenario.h"

#include "platform/scene/json_text.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "platform/core/game_object.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_loader.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// ---- step names -------------------------------------------------------------
namespace {
struct KindName {
    std::string_view name;
    StepKind kind;
};
// Read in both directions: find_kind goes from a JSON key to a kind, step_kind_name from a kind to
// its text. A new step kind needs a row here before a scenario can use it.
constexpr KindName kind_names[] = {
    {"frames", StepKind::frames},
    {"seconds", StepKind::seconds},
    {"time_scale", StepKind::time_scale},
    {"hold", StepKind::hold},
    {"release", StepKind::release},
    {"press", StepKind::press},
    {"axis", StepKind::axis},
    {"pointer_move", StepKind::pointer_move},
    {"pointer_press", StepKind::pointer_press},
    {"pointer_drag", StepKind::pointer_drag},
    {"pointer_release", StepKind::pointer_release},
    {"touch", StepKind::touch},
    {"touch_drag", StepKind::touch_drag},
    {"touch_release", StepKind::touch_release},
    {"set_prefs", StepKind::set_prefs},
    {"delete_prefs", StepKind::delete_prefs},
    {"delete_all_prefs", StepKind::delete_all_prefs},
    {"set_clock", StepKind::set_clock},
    {"advance_clock", StepKind::advance_clock},
    {"online", StepKind::online},
    {"click", StepKind::click},
    {"call", StepKind::call},
    {"set_field", StepKind::set_field},
    {"read_field", StepKind::read_field},
    {"load_scene", StepKind::load_scene},
    {"print", StepKind::print},
    {"screenshot", StepKind::screenshot},
    {"screen", StepKind::screen},
    {"expect_scene", StepKind::expect_scene},
    {"expect_field", StepKind::expect_field},
    {"expect_active", StepKind::expect_active},
    {"expect_exists", StepKind::expect_exists},
    {"expect_gone", StepKind::expect_gone},
    {"expect_position", StepKind::expect_position},
    {"expect_pref", StepKind::expect_pref},
    {"expect_log", StepKind::expect_log},
    {"expect_no_log", StepKind::expect_no_log},
    {"expect_recorder", StepKind::expect_recorder},
    {"expect_activity_indicator", StepKind::expect_activity_indicator},
    {"expect_opened_url", StepKind::expect_opened_url},
    {"expect_opened_urls", StepKind::expect_opened_urls},
    {"expect_quit", StepKind::expect_quit},
    {"expect_raycast", StepKind::expect_raycast},
    {"expect_time_scale", StepKind::expect_time_scale},
    {"expect_listener_paused", StepKind::expect_listener_paused},
    {"expect_rotation", StepKind::expect_rotation},
    {"until", StepKind::until},
};

// Null is an ordinary answer here: parse_step asks about every key of a step, and keys such as
// "value" or "tolerance" are not actions.
const KindName* find_kind(std::string_view name) {
    for (const auto& k : kind_names)
        if (k.name == name) return &k;
    return nullptr;
}
} // namespace

const char* step_kind_name(StepKind kind) {
    // Returning data() as a C string works because the names in the table are string literals,
    // which end in a zero byte.
    for (const auto& k : kind_names)
        if (k.kind == kind) return k.name.data();
    return "?";
}

// Depends on the order of StepKind: an expectation has to be declared at or after expect_scene,
// and an action before it.
bool is_expectation(StepKind kind) { return kind >= StepKind::expect_scene; }

std::size_t Scenario::expectation_count() const {
    std::size_t n = 0;
    // The bool adds 0 or 1. Only the top-level steps are walked, so the expectation held inside an
    // "until" step is not counted by itself.
    for (const Step& s : steps) n += is_expectation(s.kind);
    return n;
}

// ---- dates ------------------------------------------------------------------
std::optional<std::int64_t> ticks_from_date_text(const std::string& text) {
    // YYYY-MM-DD, then optionally [ T]HH:MM and :SS.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    // Reads exactly len digits at a fixed place. The digits are checked by hand because from_chars
    // would also accept a minus sign, so "-1" as a month is refused here.
    auto field = [&](std::size_t at, std::size_t len, int& out) {
        const char* b = text.data() + at;
        for (std::size_t i = 0; i < len; ++i)
            if (b[i] < '0' || b[i] > '9') return false;
        return std::from_chars(b, b + len, out).ec == std::errc();
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length test above guarantees ten characters, so these fixed positions are in range; the
    // time parts are read only when the length says they are there.
    if (!field(0, 4, y) || text[4] != '-' || !field(5, 2, mo) || text[7] != '-' || !field(8, 2, d)) return std::nullopt;
    if (text.size() >= 16) {
        if ((text[10] != ' ' && text[10] != 'T') || !field(11, 2, h) || text[13] != ':' || !field(14, 2, mi))
            return std::nullopt;
    }
    if (text.size() == 19 && (text[16] != ':' || !field(17, 2, s))) return std::nullopt;
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 is a leap year (divisible by 4, not by 100), 1900 is not (divisible by 100, not by
    // 400), and 2000 is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month has to be checked before the next line uses it as an index into month_days.
    if (y < 1 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // The bool adds one day to February in leap years: 28 + 1 = 29 for 2024, so 2024-02-29 passes
    // and 2023-02-29 does not.
    if (d < 1 || d > month_days[mo - 1] + (mo == 2 && leap)) return std::nullopt;
    return ticks_from_civil(y, mo, d, h, mi, s);
}

// ---- parsing ------------------------------------------------------------------
namespace {

// Carries a finished "/json/path: message" up to parse_scenario.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Does not return, which lets the reading helpers end in a call to it without a return value. An
// empty path stands for the whole document and is shown as "/".
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw ParseError(fmt::format("{}: {}", path.empty() ? "/" : path, message));
}

// JSON pointer of a member: '~' and '/' in keys are escaped.
std::string child(const std::string& path, std::string_view key) {
    // Each character is escaped once in a single pass, so the "~" added for a slash is not escaped
    // again: key "a/b" under "/prefs" becomes "/prefs/a~1b".
    std::string out = path + "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Indices in paths count from 0, while step numbers count from 1: the third step has the path
// "/steps/2".
std::string child(const std::string& path, std::size_t index) { return fmt::format("{}/{}", path, index); }

// The members of one JSON object: each is taken at most once and anything
// left over is an unknown key, so typos never pass silently.
class Members {
public:
    // Keeps a reference to the object, not a copy, so the JSON has to outlive this reader and the
    // pointers that take returns.
    Members(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

    // Null means the key is absent, which is how optional keys are read. A key that is present is
    // noted as used even if its value later turns out wrong.
    const json* take(std::string_view key) {
        auto it = object_.find(key);
        if (it == object_.end()) return nullptr;
        used_.emplace_back(key);
        return &*it;
    }
    // For required keys: the error names the enclosing object's path, since the key itself has no
    // place in the document.
    const json& need(std::string_view key, std::string_view what) {
        if (const json* v = take(key)) return *v;
        fail(path_, fmt::format("needs \"{}\" ({})", key, what));
    }
    std::string at(std::string_view key) const { return child(path_, key); }
    const std::string& path() const { return path_; }

    // Call this only after every key the object may hold has been taken, because a key not taken
    // yet counts as unknown.
    void reject_unknown(std::string_view context) const {
        for (const auto& [key, _] : object_.items()) {
            bool used = false;
            for (const auto& u : used_) used = used || u == key;
            if (!used) fail(child(path_, key), fmt::format("unknown key in {}", context));
        }
    }

private:
    const json& object_;
    std::string path_;
    std::vector<std::string> used_;
};

// Both bounds are inclusive, and hi must not be negative because it is compared as unsigned. A
// number written with a fraction, such as 10.0, is refused even when it is whole.
std::int64_t read_int(const json& v, const std::string& path, std::int64_t lo, std::int64_t hi, std::string_view what) {
    // The unsigned case comes first because the library also calls unsigned values integers.
    // Comparing with hi before the cast keeps a value above the signed range from turning negative
    // and slipping through.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(hi) && static_cast<std::int64_t>(u) >= lo) return static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= lo && i <= hi) return i;
    }
    fail(path, fmt::format("expects {}, got {}", what, v.dump()));
}

// Both bounds are inclusive, so callers that want a number above zero pass a tiny lower bound such
// as 1e-9. Integers are accepted too.
double read_number(const json& v, const std::string& path, double lo, double hi, std::string_view what) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d >= lo && d <= hi) return d;
    }
    fail(path, fmt::format("expects {}, got {}", what, v.dump()));
}

bool read_bool(const json& v, const std::string& path) {
    if (!v.is_boolean()) fail(path, fmt::format("expects true or false, got {}", v.dump()));
    return v.get<bool>();
}

// An empty string is an error unless the caller allows it, as is done for a printed text and the
// description.
std::string read_string(const json& v, const std::string& path, std::string_view what, bool allow_empty = false) {
    if (!v.is_string() || (!allow_empty && v.get_ref<const std::string&>().empty()))
        fail(path, fmt::format("expects {}, got {}", what, v.dump()));
    return v.get<std::string>();
}

std::vector<float> read_floats(const json& v, const std::string& path, std::size_t n, std::string_view what) {
    if (v.is_array() && v.size() == n) {
        std::vector<float> out;
        for (const auto& e : v)
            // In float range: converting a larger double is undefined.
            if (e.is_number() && std::abs(e.get<double>()) <= std::numeric_limits<float>::max())
                out.push_back(static_cast<float>(e.get<double>()));
        // Elements that are not numbers or do not fit a float were skipped above, so a short
        // result reveals them: [1, "a", 3] yields two values where three are wanted, and fails
        // below.
        if (out.size() == n) return out;
    }
    fail(path, fmt::format("expects {}, got {}", what, v.dump()));
}

vec2 read_point(const json& v, const std::string& path) {
    auto f = read_floats(v, path, 2, "a screen point [x, y] in pixels");
    return {f[0], f[1]};
}

// The JSON spelling picks the stored type: 5 becomes an int, 5.0 a float and "5" a string. An
// integer outside 32 bits is an error and is not turned into a float.
PrefValue read_pref_value(const json& v, const std::string& path) {
    if (v.is_number_integer())
        return static_cast<int>(read_int(v, path, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
    if (v.is_number_float()) return static_cast<float>(read_number(v, path, -3.4e38, 3.4e38, "a 32-bit float"));
    if (v.is_string()) return v.get<std::string>();
    fail(path, fmt::format("expects an integer, a fractional number or a string, got {}", v.dump()));
}

std::vector<PrefSetting> read_pref_object(const json& v, const std::string& path) {
    if (!v.is_object()) fail(path, fmt::format("expects an object of key: value, got {}", v.dump()));
    std::vector<PrefSetting> out;
    for (const auto& [key, value] : v.items()) {
        if (key.empty()) fail(child(path, key), "a preference key must not be empty");
        out.push_back({key, read_pref_value(value, child(path, key))});
    }
    return out;
}

// A string has to be a date and any other value a whole tick count, so a number inside quotes is
// refused.
std::int64_t read_clock(const json& v, const std::string& path) {
    if (v.is_string()) {
        if (auto t = ticks_from_date_text(v.get<std::string>())) return *t;
        fail(path, fmt::format("expects a local date and time \"YYYY-MM-DD HH:MM:SS\", got {}", v.dump()));
    }
    return read_int(v, path, 0, ticks_from_civil(10000, 1, 1),
                    "a date \"YYYY-MM-DD HH:MM:SS\" or a tick count (100 ns since 0001-01-01, before year 10000)");
}

// A scene reference: a .json file (relative to the scenario) or a scene name.
void read_scene_ref(const json& v, const std::string& path, const fs::path& folder, std::string& out, bool& is_file) {
    out = read_string(v, path, "a scene name or a .json scene file");
    is_file = fs::path(out).extension() == ".json";
    // Only file references are joined to the scenario's folder; scene names stay as written. With
    // folder "tests/cases", "../a.json" becomes "tests/a.json".
    if (is_file && fs::path(out).is_relative()) out = (folder / out).lexically_normal().string();
}

InputTarget read_input(const json& v, const std::string& path) {
    InputTarget t;
    t.name = read_string(v, path, "a key (\"w\", \"space\", \"left shift\") or a button (\"Fire1\")");
    // The order matters: button names are tried first, then names starting with "pad ", then keys.
    // A name known both as a button and as a key therefore means the button.
    if ((t.button = input_button_from_name(t.name))) return t;
    if (t.name.starts_with("pad ")) {
        // The four characters of "pad " are cut off before the lookup. A name with this prefix
        // never falls through to the keys, so a misspelt pad button gets its own message.
        if (!(t.pad = pad_button_from_name(t.name.substr(4)))) fail(path, fmt::format("unknown pad button '{}'", t.name));
        return t;
    }
    t.key = key_code_from_name(t.name);
    // KeyCode::None has a value but names no key to press, so it is refused along with unknown
    // names.
    if (!t.key || *t.key == KeyCode::None) fail(path, fmt::format("unknown key or button '{}'", t.name));
    return t;
}

// Lists the choices in an error message, for any list whose elements have a name; it serves both
// fields and operations.
template <class List>
std::string names_of(const List& list) {
    std::string out;
    for (const auto& e : list) out += (out.empty() ? "" : ", ") + e.name;
    return out.empty() ? "none" : out;
}

// Returns the registry's own entry, not a copy. The step keeps its address, so the type has to
// stay registered for as long as the scenario is used.
const ComponentType& read_component(Members& m) {
    const std::string name = read_string(m.need("component", "a component type name"), m.at("component"),
                                         "a component type name");
    const ComponentType* t = Registry::global().find(name);
    if (!t) fail(m.at("component"), fmt::format("unknown component type '{}'", name));
    return *t;
}

// The component type has to be read first, since the name is looked up among that type's fields. A
// wrong name is answered with the list of valid ones.
const FieldInfo& read_field_name(Members& m, const ComponentType& t) {
    const std::string name = read_string(m.need("field", "a field name"), m.at("field"), "a field name");
    const FieldInfo* f = t.field(name);
    if (!f) fail(m.at("field"), fmt::format("{} has no field '{}' (fields: {})", t.name, name, names_of(t.fields)));
    return *f;
}

// References need the live scene; every other field kind can be checked now.
bool plain_kind(const FieldInfo& f) {
    switch (f.kind) {
    case FieldKind::boolean:
    case FieldKind::number:
    case FieldKind::string:
    case FieldKind::vec3:
    case FieldKind::quat:
    case FieldKind::color: return true;
    // A list is plain only if its elements are, so the test goes down through nested lists; a list
    // without an element description is not.
    case FieldKind::list: return f.element && plain_kind(*f.element);
    default: return false;
    }
}

// A resolver that finds nothing, passed because json_to_field wants one. check_field_value lets
// only plain kinds through, which have no references to look up.
class NoRefs final : public RefResolver {
public:
    GameObject* find_object(std::string_view) override { return nullptr; }
    TemplateRef find_template(const std::string&, std::string& error) override {
        error = "no templates here";
        return {};
    }
    std::shared_ptr<const void> find_asset(const std::string&, const std::string&, std::string& error) override {
        error = "no assets here";
        return nullptr;
    }
};

// Writes the value into a scratch component, so the scene loader's own type
// rules decide and a wrong type is caught before the run.
void check_field_value(const ComponentType& t, const FieldInfo& f, const json& value, const std::string& path) {
    // Reference fields, and types that cannot be created here, pass without a check, so a wrong
    // value for them is not reported at this point.
    if (!plain_kind(f) || !t.create) return;
    std::unique_ptr<Component> scratch = t.create();
    NoRefs none;
    const std::string e = json_to_field(value, f, f.address(*scratch), none, path);
    // The path was already given to json_to_field, so its message is thrown as it comes instead of
    // getting a second path from fail.
    if (!e.empty()) throw ParseError(e);
}

// A call's arguments: "argument" for an operation of one parameter (a number
// or [x, y, z]), "arguments" (a list, one per parameter) for several.
void read_arguments(Members& m, Step& s, const std::string& path) {
    // Needs s.component and s.operation to be set already; parse_step does this just before the
    // call.
    const OperationInfo& op = *s.operation;
    const std::string name = fmt::format("{}.{}", s.component->name, op.name);
    // Both spellings are taken at once, whichever is right. That way the wrong one gets a message
    // explaining the right form, instead of being reported as an unknown key.
    const json* one = m.take("argument");
    const json* many = m.take("arguments");
    auto read_one = [&](const json& v, ParamKind kind, const std::string& at) {
        OperationArg a;
        if (kind == ParamKind::vec3) {
            const auto f = read_floats(v, at, 3, "a vector [x, y, z]");
            a.vector = vec3(f[0], f[1], f[2]);
        } else {
            // The limit lies just below the largest float, so the conversion cannot overflow.
            a.number = static_cast<float>(read_number(v, at, -3.4e38, 3.4e38, "a number"));
        }
        return a;
    };
    if (op.params.empty()) {
        if (one || many) fail(m.at(one ? "argument" : "arguments"), fmt::format("{} takes no argument", name));
        return;
    }
    // A single vector parameter is still one argument: it is written "argument": [1, 2, 3], and a
    // list under "arguments" is refused.
    if (op.params.size() == 1) {
        if (many) fail(m.at("arguments"), fmt::format("{} takes one argument ({}): give it as \"argument\"", name,
                                                      describe_params(op.params)));
        if (!one)
            fail(path, fmt::format("{} needs a {} \"argument\"", name,
                                   op.params[0] == ParamKind::vec3 ? "vector [x, y, z]" : "number"));
        s.arguments.push_back(read_one(*one, op.params[0], m.at("argument")));
        return;
    }
    if (one) fail(m.at("argument"), fmt::format("{} takes {} arguments ({}): give them as \"arguments\": [...]", name,
                                                op.params.size(), describe_params(op.params)));
    if (!many) fail(path, fmt::format("{} needs \"arguments\": [{}]", name, describe_params(op.params)));
    // The count has to match exactly, which also keeps the index in the loop below within the
    // list.
    if (!many->is_array() || many->size() != op.params.size())
        fail(m.at("arguments"), fmt::format("{} takes {} arguments ({}), got {}", name, op.params.size(),
                                            describe_params(op.params), many->dump()));
    for (std::size_t i = 0; i < op.params.size(); ++i)
        s.arguments.push_back(read_one((*many)[i], op.params[i], child(m.at("arguments"), i)));
}

// `number` is the step's own number (1-based) among the scenario's steps.
// Touch steps name their finger with "finger" (1 when left out).
void read_finger(Members& m, Step& s) {
    // Without the key s.finger keeps the value a new Step starts with.
    if (const json* f = m.take("finger")) s.finger = read_int(*f, m.at("finger"), 1, 10, "a finger number from 1 to 10");
}

// Works in three stages: find the one key that names the action, read that action's value and its
// extra keys in the switch, then refuse keys nobody took. For "until" it calls itself on the
// nested step.
Step parse_step(const json& node, const std::string& path, const fs::path& folder, std::size_t number) {
    if (!node.is_object()) fail(path, "a step must be a JSON object");
    const KindName* kind = nullptr;
    // The action may stand anywhere among the keys, so all of them are looked at. An extra key
    // must therefore never share a name with an entry in kind_names, or a step using it would be
    // refused as having two actions.
    for (const auto& [key, _] : node.items()) {
        const KindName* k = find_kind(key);
        if (!k) continue;
        if (kind) fail(path, fmt::format("one action per step, found \"{}\" and \"{}\"", kind->name, k->name));
        kind = k;
    }
    if (!kind) {
        if (node.empty()) fail(path, "an empty step");
        // No key is an action here, so the first one the object yields is named as the likely
        // typo.
        fail(child(path, node.begin().key()), fmt::format("unknown step \"{}\"", node.begin().key()));
    }

    Step s;
    s.kind = kind->kind;
    s.json_path = path;
    Members m(node, path);
    const std::string main_path = m.at(kind->name);
    // The pointer cannot be null, because the kind was found among this very object's keys. Taking
    // it also marks the action key as used.
    const json& v = *m.take(kind->name);

    // Shared by the steps that address an object. It only stores the text; whether such an object
    // exists is not looked up here.
    auto object_path = [&] { s.target = read_string(v, main_path, "an object path (\"Canvas/Panel/Button\")"); };
    switch (s.kind) {
    case StepKind::frames: s.count = read_int(v, main_path, 1, 10'000'000, "a positive integer"); break;
    case StepKind::seconds: s.amount = read_number(v, main_path, 1e-9, 1e6, "a positive number of seconds"); break;
    case StepKind::time_scale: s.amount = read_number(v, main_path, 0.0, 100.0, "a time scale from 0 to 100"); break;
    case StepKind::hold:
    case StepKind::release:
    case StepKind::press: s.input = read_input(v, main_path); break;
    case StepKind::axis: {
        const std::string name = read_string(v, main_path, "an axis name (\"Mouse X\", \"Mouse Y\")");
        const auto a = input_axis_from_name(name);
        if (!a) fail(main_path, fmt::format("unknown axis '{}'", name));
        // Other axes are known names but are refused with a hint, because their values follow from
        // held keys.
        if (*a != InputAxis::MouseX && *a != InputAxis::MouseY)
            fail(main_path, fmt::format("'{}' follows the keys (A/D, S/W, arrows): hold those instead", name));
        s.axis = *a;
        s.amount = read_number(m.need("value", "the axis value"), m.at("value"), -1e6, 1e6, "a number");
        break;
    }
    case StepKind::pointer_move: s.point = read_point(v, main_path); break;
    case StepKind::pointer_press:
    case StepKind::pointer_release:
        // true: where the pointer already is.
        if (!(v.is_boolean() && v.get<bool>())) s.point = read_point(v, main_path);
        break;
    case StepKind::pointer_drag:
        s.point = read_point(v, main_path);
        // A drag takes 10 frames unless "over_frames" says otherwise.
        s.count = 10;
        if (const json* f = m.take("over_frames"))
            s.count = read_int(*f, m.at("over_frames"), 1, 100'000, "a positive integer");
        break;
    case StepKind::touch:
        // A point, or an object path: the centre of its rectangle on screen.
        if (v.is_string()) object_path();
        else s.point = read_point(v, main_path);
        read_finger(m, s);
        break;
    case StepKind::touch_drag:
        s.point = read_point(v, main_path);
        s.count = 10;
        if (const json* f = m.take("over_frames"))
            s.count = read_int(*f, m.at("over_frames"), 1, 100'000, "a positive integer");
        read_finger(m, s);
        break;
    case StepKind::touch_release:
        if (!(v.is_boolean() && v.get<bool>())) fail(main_path, "expects true");
        read_finger(m, s);
        break;
    case StepKind::set_prefs:
        s.prefs = read_pref_object(v, main_path);
        // An empty object would do nothing, so it is treated as a mistake.
        if (s.prefs.empty()) fail(main_path, "sets nothing");
        break;
    case StepKind::delete_prefs:
        // A single key is stored as a list of one, so both spellings end up in s.names. An empty
        // list is refused.
        if (v.is_string()) {
            s.names.push_back(read_string(v, main_path, "a key or a list of keys"));
        } else if (v.is_array() && !v.empty()) {
            for (std::size_t i = 0; i < v.size(); ++i) s.names.push_back(read_string(v[i], child(main_path, i), "a key"));
        } else {
            fail(main_path, fmt::format("expects a key or a non-empty list of keys, got {}", v.dump()));
        }
        break;
    case StepKind::delete_all_prefs:
        if (!(v.is_boolean() && v.get<bool>())) fail(main_path, "expects true");
        break;
    case StepKind::set_clock: s.ticks = read_clock(v, main_path); break;
    case StepKind::advance_clock:
        // Converts seconds to whole ticks, rounding to the nearest: with ticks of 100 ns, 0.5 s
        // gives 5,000,000. The limit of 1e11 s gives 1e18 ticks, which still fits in 64 bits.
        s.ticks = std::llround(read_number(v, main_path, -1e11, 1e11, "a number of seconds (negative turns it back)") *
                               static_cast<double>(ticks_per_second));
        break;
    case StepKind::online: s.flag = read_bool(v, main_path); break;
    case StepKind::click: object_path(); break;
    case StepKind::call: {
        object_path();
        // The order is fixed: the operation is looked up in the component type, and the arguments
        // are checked against the operation.
        s.component = &read_component(m);
        const std::string op = read_string(m.need("operation", "an operation name"), m.at("operation"), "an operation name");
        s.operation = s.component->operation(op);
        if (!s.operation)
            fail(m.at("operation"), fmt::format("{} has no operation '{}' (operations: {})", s.component->name, op,
                                                names_of(s.component->operations)));
        read_arguments(m, s, path);
        break;
    }
    case StepKind::set_field:
    case StepKind::read_field:
    case StepKind::expect_field:
        object_path();
        s.component = &read_component(m);
        s.field = &read_field_name(m, *s.component);
        // A new value is tried against the field's type now, so a wrong type stops the scenario
        // before it runs. The other two kinds share only the object, component and field lookup.
        if (s.kind == StepKind::set_field) {
            s.value = m.need("value", "the new value");
            check_field_value(*s.component, *s.field, s.value, m.at("value"));
        }
        if (s.kind == StepKind::expect_field) {
            // The expected value is kept as JSON and not checked against the field's type here.
            // The tolerance is 0.0001 unless given.
            s.value = m.need("equals", "the expected value");
            s.tolerance = 1e-4;
            if (const json* t = m.take("tolerance")) s.tolerance = read_number(*t, m.at("tolerance"), 0, 1e9, "a number >= 0");
        }
        break;
    // s.flag records whether s.target is now a file path or still a scene name.
    case StepKind::load_scene: read_scene_ref(v, main_path, folder, s.target, s.flag); break;
    case StepKind::print: s.target = read_string(v, main_path, "a text", true); break;
    case StepKind::screenshot:
        s.target = read_string(v, main_path, "a .png file name");
        if (std::filesystem::path(s.target).extension() != ".png")
            fail(main_path, fmt::format("expects a .png file name, got '{}'", s.target));
        break;
    case StepKind::screen: {
        const auto f = read_floats(v, main_path, 2, "a screen size [width, height] in pixels, each 1 to 16384");
        // read_floats checks only the count and the float range, so the limits its message
        // mentions are enforced here.
        if (f[0] < 1.f || f[1] < 1.f || f[0] > 16384.f || f[1] > 16384.f)
            fail(main_path, fmt::format("expects a screen size [width, height] in pixels, each 1 to 16384, got {}",
                                        v.dump()));
        s.point = vec2(f[0], f[1]);
        break;
    }
    case StepKind::expect_scene: s.target = read_string(v, main_path, "a scene name"); break;
    case StepKind::expect_active: {
        object_path();
        if (const json* a = m.take("self")) s.active_self = read_bool(*a, m.at("self"));
        if (const json* a = m.take("in_hierarchy")) s.active_in_hierarchy = read_bool(*a, m.at("in_hierarchy"));
        if (!s.active_self && !s.active_in_hierarchy) fail(path, "needs \"self\" or \"in_hierarchy\" (true or false)");
        break;
    }
    case StepKind::expect_exists:
        object_path();
        // -1 means no count was given. It cannot come from the file, because read_int accepts 0
        // and up, and 0 is itself a count one may ask for.
        s.count = -1;
        if (const json* c = m.take("count")) s.count = read_int(*c, m.at("count"), 0, 1'000'000, "a whole number >= 0");
        break;
    case StepKind::expect_gone: object_path(); break;
    case StepKind::expect_position: {
        object_path();
        const auto p = read_floats(m.need("equals", "the expected world position"), m.at("equals"), 3,
                                   "a position [x, y, z]");
        s.position = vec3(p[0], p[1], p[2]);
        s.tolerance = 1e-3;
        if (const json* t = m.take("tolerance")) s.tolerance = read_number(*t, m.at("tolerance"), 0, 1e9, "a distance >= 0");
        break;
    }
    case StepKind::expect_raycast: {
        const auto o = read_floats(v, main_path, 3, "a ray origin [x, y, z]");
        s.position = vec3(o[0], o[1], o[2]);
        const auto d = read_floats(m.need("direction", "the ray direction"), m.at("direction"), 3, "a direction [x, y, z]");
        s.direction = vec3(d[0], d[1], d[2]);
        // A zero vector points nowhere. Other lengths are accepted and stored as given, without
        // normalizing.
        if (glm::length(s.direction) <= 0.f) fail(m.at("direction"), "expects a non-zero direction");
        // -1 marks that no "max_distance" was given, since 0 is an accepted distance.
        s.amount = -1.0;
        if (const json* t = m.take("max_distance"))
            s.amount = read_number(*t, m.at("max_distance"), 0, 1e9, "a distance >= 0");
        // The key is required even when nothing should be hit: null has to be written out and
        // leaves s.hit_path unassigned, so a forgotten key is not taken for an expected miss.
        const json& hits = m.need("hits", "the object path the ray hits, or null for nothing");
        if (!hits.is_null()) s.hit_path = read_string(hits, m.at("hits"), "an object path or null");
        if (const json* b = m.take("body")) {
            // null stores an empty optional and a path a filled one; without the key s.body_path
            // is not assigned at all.
            if (b->is_null()) s.body_path = std::optional<std::string>();
            else s.body_path = std::optional<std::string>(read_string(*b, m.at("body"), "an object path or null"));
        }
        break;
    }
    case StepKind::expect_pref: {
        s.target = read_string(v, main_path, "a preference key");
        const json* eq = m.take("equals");
        const json* absent = m.take("absent");
        // Exactly one of the two keys is needed, and "absent" has to be true: "absent": false is
        // refused, as it would not say which value to expect.
        if (eq && absent) fail(path, "\"equals\" and \"absent\" exclude each other");
        // The value's type comes from its spelling as in read_pref_value, so "equals": 1 and
        // "equals": 1.0 are different expectations.
        if (eq) s.pref = read_pref_value(*eq, m.at("equals"));
        else if (!absent) fail(path, "needs \"equals\" (a typed value) or \"absent\": true");
        else if (!(absent->is_boolean() && absent->get<bool>())) fail(m.at("absent"), "expects true");
        s.tolerance = 1e-4;
        if (const json* t = m.take("tolerance")) s.tolerance = read_number(*t, m.at("tolerance"), 0, 1e9, "a number >= 0");
        break;
    }
    case StepKind::expect_log:
    case StepKind::expect_no_log:
        s.target = read_string(v, main_path, "a text to look for");
        s.count = -1;
        // "count" is taken for expect_log only, so in an expect_no_log step it is left over and
        // refused as an unknown key.
        if (s.kind == StepKind::expect_log)
            if (const json* c = m.take("count")) s.count = read_int(*c, m.at("count"), 0, 1'000'000, "a whole number >= 0");
        if (const json* k = m.take("since_step")) {
            if (number < 2) fail(m.at("since_step"), "the first step has no step before it to count from");
            // The step must be an earlier one, counted from 1: step 4 may name 1 to 3. The test
            // above exists because the first step would leave an empty range.
            s.since_step = read_int(*k, m.at("since_step"), 1, static_cast<std::int64_t>(number) - 1,
                                    fmt::format("an earlier step's number, 1 to {}", number - 1));
        }
        break;
    case StepKind::expect_opened_url: s.target = read_string(v, main_path, "a text to look for"); break;
    case StepKind::expect_time_scale:
        s.amount = read_number(v, main_path, 0.0, 100.0, "a time scale from 0 to 100");
        s.tolerance = 1e-4;
        if (const json* t = m.take("tolerance")) s.tolerance = read_number(*t, m.at("tolerance"), 0, 1e9, "a number >= 0");
        break;
    case StepKind::expect_listener_paused: s.flag = read_bool(v, main_path); break;
    case StepKind::expect_rotation: {
        object_path();
        const auto r = read_floats(m.need("equals", "the expected [pitch, yaw, roll] in degrees"), m.at("equals"), 3,
                                   "Euler degrees [pitch, yaw, roll]");
        s.position = vec3(r[0], r[1], r[2]);
        s.tolerance = 0.1;
        if (const json* t = m.take("tolerance"))
            s.tolerance = read_number(*t, m.at("tolerance"), 0, 180, "an angle in degrees from 0 to 180");
        if (const json* l = m.take("local")) s.local = read_bool(*l, m.at("local"));
        break;
    }
    case StepKind::until: {
        if (!v.is_object()) fail(main_path, fmt::format("expects an expectation step, got {}", v.dump()));
        // The nested step is a full step with its own check for unknown keys. It gets the outer
        // step's number, so "since_step" inside it has the same limit as outside, and its path
        // continues as "/steps/4/until".
        Step inner = parse_step(v, main_path, folder, number);
        // Actions are refused, and so is an "until" within an "until", which limits waiting to one
        // level.
        if (!is_expectation(inner.kind) || inner.kind == StepKind::until)
            fail(main_path, fmt::format("waits for an expectation (an \"expect_...\" step), not \"{}\"",
                                        step_kind_name(inner.kind)));
        s.inner.push_back(std::move(inner));
        // The limit has no default, so a condition that never comes true cannot wait without an
        // end the scenario names itself.
        s.amount = read_number(m.need("max_seconds", "the game seconds to wait at most"), m.at("max_seconds"), 1e-9,
                               1e6, "a positive number of seconds");
        break;
    }
    case StepKind::expect_recorder: {
        s.recorder = read_string(v, main_path, "a recorder name");
        // Recorder names are checked while parsing, so a recorder has to be known before the
        // scenario is read, not just before the step runs.
        const auto known = recorder_names();
        bool found = false;
        for (const auto& n : known) found = found || n == s.recorder;
        if (!found) {
            std::string list;
            for (const auto& n : known) list += (list.empty() ? "" : ", ") + n;
            fail(main_path, fmt::format("unknown recorder '{}' (known: {})", s.recorder, list.empty() ? "none" : list));
        }
        const json* c = m.take("contains");
        const json* n = m.take("not_contains");
        if (c && n) fail(path, "\"contains\" and \"not_contains\" exclude each other");
        if (!c && !n) fail(path, "needs \"contains\" or \"not_contains\" (a text)");
        // Past the two tests above exactly one of the pointers is set, so this also tells which
        // text the next line reads.
        s.negate = n != nullptr;
        s.target = read_string(c ? *c : *n, m.at(c ? "contains" : "not_contains"), "a text to look for");
        break;
    }
    case StepKind::expect_opened_urls:
        if (!v.is_array()) fail(main_path, fmt::format("expects a list of addresses, got {}", v.dump()));
        // An empty list is accepted here, unlike in delete_prefs, and leaves s.names empty.
        for (std::size_t i = 0; i < v.size(); ++i) s.names.push_back(read_string(v[i], child(main_path, i), "an address"));
        break;
    case StepKind::expect_activity_indicator:
    case StepKind::expect_quit: s.flag = read_bool(v, main_path); break;
    }
    // Has to come after the switch, where each case takes its own keys. A key that belongs to
    // another kind of step is refused too, such as "over_frames" in a "touch" step.
    m.reject_unknown(fmt::format("a \"{}\" step", kind->name));
    return s;
}

// Settings that are left out keep the values a new Scenario starts with; only "steps" is required.
// Scenario fields are filled as they are read, so after an error sc may be partly set.
void parse_top(const json& doc, const fs::path& folder, Scenario& sc) {
    if (!doc.is_object()) fail("", "a scenario must be a JSON object");
    Members m(doc, "");
    if (const json* v = m.take("description")) sc.description = read_string(*v, m.at("description"), "a text", true);
    if (const json* v = m.take("scene")) {
        // An object is a scene written in place and is copied; anything else has to be a string
        // naming a scene or a scene file.
        if (v->is_object()) sc.inline_scene = *v;
        else read_scene_ref(*v, m.at("scene"), folder, sc.scene, sc.scene_is_file);
    }
    if (const json* v = m.take("frame_time"))
        sc.frame_time = static_cast<float>(read_number(*v, m.at("frame_time"), 1e-6, 0.25, "seconds per frame, more than 0 and at most 0.25"));
    if (const json* v = m.take("seed"))
        sc.seed = static_cast<std::uint64_t>(
            v->is_number_unsigned() ? v->get<std::uint64_t>()
                                    : read_int(*v, m.at("seed"), 0, std::numeric_limits<std::int64_t>::max(), "a whole number >= 0"));
    if (const json* v = m.take("clock")) sc.clock = read_clock(*v, m.at("clock"));
    if (const json* v = m.take("online")) sc.online = read_bool(*v, m.at("online"));
    if (const json* v = m.take("empty_store")) sc.empty_store = read_bool(*v, m.at("empty_store"));
    if (const json* v = m.take("touch_play")) sc.touch_play = read_bool(*v, m.at("touch_play"));
    if (const json* v = m.take("prefs")) sc.prefs = read_pref_object(*v, m.at("prefs"));
    if (const json* v = m.take("templates")) {
        if (!v->is_object()) fail(m.at("templates"), fmt::format("expects an object of name: template, got {}", v->dump()));
        for (const auto& [name, t] : v->items()) {
            // rfind with position 0 tests only the start of the name: "..a" is refused, while
            // "a..b" passes.
            if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.rfind("..", 0) == 0)
                fail(child(m.at("templates"), name), "a template name is a plain file name: no '/' or '\\', not '..'");
            if (!t.is_object()) fail(child(m.at("templates"), name), "a template is one object, as in a template file");
            sc.templates.emplace_back(name, t);
        }
    }
    sc.template_folder = folder / "templates";
    const json& steps = m.need("steps", "a list of steps");
    if (!steps.is_array()) fail("/steps", fmt::format("expects a list of steps, got {}", steps.dump()));
    // Checked before the steps are parsed, so a misspelt setting is reported ahead of any error
    // inside a step.
    m.reject_unknown("a scenario");
    // The path uses the 0-based index and the step number is one higher: the first step is
    // "/steps/0" with number 1.
    for (std::size_t i = 0; i < steps.size(); ++i) sc.steps.push_back(parse_step(steps[i], child("/steps", i), folder, i + 1));
}

} // namespace

// Reports failure through the result instead of throwing ParseError. The scenario in the result is
// complete only when ok is set, which happens after the last step has been accepted.
ScenarioParse parse_scenario(const std::string& text, const std::string& file, const fs::path& folder) {
    ScenarioParse r;
    r.scenario.file = file;
    json doc;
    // parse_json_text writes its own message into r.error, so nothing is added to it here.
    if (!parse_json_text(text, file, doc, r.error)) return r;
    try {
        parse_top(doc, folder, r.scenario);
    } catch (const ParseError& e) {
        // Puts the file name before the JSON path, giving a line such as "a.json: /steps/0: an
        // empty step".
        r.error = fmt::format("{}: {}", file, e.what());
        return r;
    } catch (const std::exception& e) {
        // The JSON library's own checks; should not happen after the checks above.
        r.error = fmt::format("{}: {}", file, e.what());
        return r;
    }
    r.ok = true;
    return r;
}

ScenarioParse load_scenario_file(const std::string& path) {
    ScenarioParse r;
    r.scenario.file = path;
    std::error_code ec;
    // The overload with an error code does not throw on a file system error; such an error gives
    // false and is reported as no such file.
    if (!fs::exists(path, ec)) {
        r.error = fmt::format("{}: no such scenario file", path);
        return r;
    }
    if (fs::is_directory(path, ec)) {
        r.error = fmt::format("{}: is a folder, not a scenario file", path);
        return r;
    }
    std::string text, error;
    if (!read_text_file(path, text, error)) {
        r.error = error;
        return r;
    }
    // The file's own folder becomes the base for relative scene files and the "templates" folder.
    // For a bare name such as "a.json" it is empty, so those paths stay relative to the working
    // directory.
    return parse_scenario(text, path, fs::path(path).parent_path());
}

} // namespace engine
