/*
 * Turns the JSON of a scenario into checked Step values before the run, and keeps the list of step
 * kinds that decides which keys name an action. parse_step picks the kind from the step's keys,
 * wraps the object in JsonMembers and hands both to the kind's parse through a StepReader. The
 * StepReader methods take members by key and pass them to the free read_* functions, which check
 * type and range. Each member taken is noted, so reject_unknown, called after parsing, can refuse
 * the rest. Bad input leaves by ScenarioParseError, whose text starts with the JSON path. Order
 * matters inside a step: component fills s.component, which field and operation then dereference.
 */
#include "platform/scenario/step_type.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "platform/core/component.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_loader.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

// ---- the registry of step kinds -------------------------------------------------
namespace {
// The list is a function-local static, so it is built on first use. Step kinds register from
// static initialisers in other source files, whose order is not defined; a plain global could
// still be unconstructed when the first of them runs.
std::vector<const StepType*>& types() {
    static std::vector<const StepType*> list;
    return list;
}
} // namespace

// This is the live list, not a copy: a later registration can move its elements and invalidate
// iterators held by a caller.
const std::vector<const StepType*>& step_types() { return types(); }

// Matches the whole name, case included, and gives nullptr for a name nobody registered.
// parse_step relies on that null to tell option keys from action keys.
const StepType* find_step_type(std::string_view name) {
    for (const StepType* t : types())
        if (t->name() == name) return t;
    return nullptr;
}

// Keeps only the address of `type`, so the object must live as long as the list is used;
// StepRegistration ensures this by holding the instance in a static object.
void register_step_type(const StepType& type) {
    // Two kinds under one key would make files ambiguous: a programming error.
    if (find_step_type(type.name())) throw std::logic_error(fmt::format("step \"{}\" registered twice", type.name()));
    types().push_back(&type);
}

// ---- reading JSON ---------------------------------------------------------------
[[noreturn]] void scenario_fail(const std::string& path, const std::string& message) {
    // An empty path is the JSON pointer of the whole document, shown as "/" so the message does
    // not begin with a bare colon.
    throw ScenarioParseError(fmt::format("{}: {}", path.empty() ? "/" : path, message));
}

// Escapes one character at a time, so an escape just written is not escaped again. Key "a/b~c"
// under "/steps/3" gives "/steps/3/a~1b~0c".
std::string json_child(const std::string& path, std::string_view key) {
    std::string out = path + "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// `index` counts from 0, as JSON pointers do, while step numbers in StepReader count from 1.
std::string json_child(const std::string& path, std::size_t index) { return fmt::format("{}/{}", path, index); }

// A key is noted as used only when it is present. Taking it again returns the same member, which
// StepReader::comparison relies on for "component". The pointer refers into the object given to
// the constructor, so that JSON must outlive it.
const json* JsonMembers::take(std::string_view key) {
    auto it = object_.find(key);
    if (it == object_.end()) return nullptr;
    used_.emplace_back(key);
    return &*it;
}

const json& JsonMembers::need(std::string_view key, std::string_view what) {
    if (const json* v = take(key)) return *v;
    scenario_fail(path_, fmt::format("needs \"{}\" ({})", key, what));
}

// Call this after the last take: a key not yet taken counts as unknown. It stops at the first
// leftover key, and the path in the message points at that key.
void JsonMembers::reject_unknown(std::string_view context) const {
    for (const auto& [key, _] : object_.items())
        if (std::find(used_.begin(), used_.end(), key) == used_.end())
            scenario_fail(json_child(path_, key), fmt::format("unknown key in {}", context));
}

// Both bounds are inclusive and `hi` must not be negative, as it is cast to unsigned below. Only
// integers pass: 2.0 is stored as a float and is refused.
std::int64_t read_int(const json& v, const std::string& path, std::int64_t lo, std::int64_t hi, std::string_view what) {
    // Unsigned is tested first because is_number_integer is also true for unsigned values.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // Compared as unsigned before the cast: 2^63 or more would turn negative as int64, and so
        // could slip past a check against `hi` made after the cast.
        if (u <= static_cast<std::uint64_t>(hi) && static_cast<std::int64_t>(u) >= lo) return static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= lo && i <= hi) return i;
    }
    scenario_fail(path, fmt::format("expects {}, got {}", what, v.dump()));
}

// Takes integers as well as fractions, with both bounds inclusive. NaN and infinities are refused
// whatever the bounds are.
double read_number(const json& v, const std::string& path, double lo, double hi, std::string_view what) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d >= lo && d <= hi) return d;
    }
    scenario_fail(path, fmt::format("expects {}, got {}", what, v.dump()));
}

bool read_bool(const json& v, const std::string& path) {
    if (!v.is_boolean()) scenario_fail(path, fmt::format("expects true or false, got {}", v.dump()));
    return v.get<bool>();
}

std::string read_string(const json& v, const std::string& path, std::string_view what, bool allow_empty) {
    // The type test has to come first, since get_ref throws the JSON library's own exception on a
    // value that is not a string.
    if (!v.is_string() || (!allow_empty && v.get_ref<const std::string&>().empty()))
        scenario_fail(path, fmt::format("expects {}, got {}", what, v.dump()));
    return v.get<std::string>();
}

// Succeeds only with exactly `n` usable numbers, so callers may index the result up to n - 1
// without checking.
std::vector<float> read_floats(const json& v, const std::string& path, std::size_t n, std::string_view what) {
    if (v.is_array() && v.size() == n) {
        std::vector<float> out;
        for (const auto& e : v)
            // In float range: converting a larger double is undefined.
            if (e.is_number() && std::abs(e.get<double>()) <= std::numeric_limits<float>::max())
                out.push_back(static_cast<float>(e.get<double>()));
        // Unusable elements were skipped above, so the count tells whether there were any: [1,
        // "x", 3] with n = 3 leaves two floats and falls through to the failure.
        if (out.size() == n) return out;
    }
    scenario_fail(path, fmt::format("expects {}, got {}", what, v.dump()));
}

vec2 read_point(const json& v, const std::string& path) {
    auto f = read_floats(v, path, 2, "a screen point [x, y] in pixels");
    return {f[0], f[1]};
}

PrefValue read_pref_value(const json& v, const std::string& path) {
    // How the number is written decides the stored type: 750 becomes an int and 750.0 a float. An
    // integer outside 32 bits, such as 3000000000, is an error rather than a float.
    if (v.is_number_integer())
        return static_cast<int>(read_int(v, path, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
    // The bounds lie just inside the largest float (about 3.4028e38), which keeps the narrowing
    // cast defined.
    if (v.is_number_float()) return static_cast<float>(read_number(v, path, -3.4e38, 3.4e38, "a 32-bit float"));
    if (v.is_string()) return v.get<std::string>();
    // A float JSON cannot write, as a damaged save may hold one.
    if (v.is_object() && v.size() == 1 && v.contains("float") && v["float"].is_string()) {
        const std::string& f = v["float"].get_ref<const std::string&>();
        if (f == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (f == "inf") return std::numeric_limits<float>::infinity();
        if (f == "-inf") return -std::numeric_limits<float>::infinity();
    }
    scenario_fail(path, fmt::format("expects an integer, a fractional number or a string (or {{\"float\": \"nan\"}}, "
                                    "\"inf\" or \"-inf\"), got {}",
                                    v.dump()));
}

// The first bad entry ends the read with its own key in the path, so a caller gets the whole list
// or an exception. An empty object gives an empty list.
std::vector<PrefSetting> read_pref_object(const json& v, const std::string& path) {
    if (!v.is_object()) scenario_fail(path, fmt::format("expects an object of key: value, got {}", v.dump()));
    std::vector<PrefSetting> out;
    for (const auto& [key, value] : v.items()) {
        if (key.empty()) scenario_fail(json_child(path, key), "a preference key must not be empty");
        out.push_back({key, read_pref_value(value, json_child(path, key))});
    }
    return out;
}

std::int64_t read_clock(const json& v, const std::string& path) {
    if (v.is_string()) {
        // Text that does not parse as a date fails here and is not tried as a tick count; only a
        // JSON integer is read as ticks.
        if (auto t = ticks_from_date_text(v.get<std::string>())) return *t;
        scenario_fail(path, fmt::format("expects a local date and time \"YYYY-MM-DD HH:MM:SS\", got {}", v.dump()));
    }
    return read_int(v, path, 0, ticks_from_civil(10000, 1, 1),
                    "a date \"YYYY-MM-DD HH:MM:SS\" or a tick count (100 ns since 0001-01-01, before year 10000)");
}

// Fills exactly one of button, pad and key, trying them in that order; `name` keeps the text as
// written, prefix included.
InputTarget read_input(const json& v, const std::string& path) {
    InputTarget t;
    t.name = read_string(v, path, "a key (\"w\", \"space\", \"left shift\") or a button (\"Fire1\")");
    // Button names are looked up first, so a name that is both a button and a key means the
    // button.
    if ((t.button = input_button_from_name(t.name))) return t;
    if (t.name.starts_with("pad ")) {
        // substr(4) drops the "pad " prefix before the lookup. A name with this prefix fails here
        // if it is no pad button and is not retried as a key.
        if (!(t.pad = pad_button_from_name(t.name.substr(4))))
            scenario_fail(path, fmt::format("unknown pad button '{}'", t.name));
        return t;
    }
    t.key = key_code_from_name(t.name);
    // KeyCode::None is refused too, so a successful read stands for a real key.
    if (!t.key || *t.key == KeyCode::None) scenario_fail(path, fmt::format("unknown key or button '{}'", t.name));
    return t;
}

// ---- StepReader -----------------------------------------------------------------
namespace {

// Joins the names for error messages, for example "x, y", or "none" for an empty list. Used for
// both fields and operations, so it needs only elements with a string `name`.
template <class List>
std::string names_of(const List& list) {
    std::string out;
    for (const auto& e : list) out += (out.empty() ? "" : ", ") + e.name;
    return out.empty() ? "none" : out;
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
    // A list is as plain as its element type; one without element information counts as not plain.
    case FieldKind::list: return f.element && plain_kind(*f.element);
    // One reference anywhere inside makes the whole record not plain, nested records included. A
    // record without members is plain.
    case FieldKind::record:
        for (const FieldInfo& m : f.members)
            if (!plain_kind(m)) return false;
        return true;
    // Kinds not named above land here, and check_field_value then skips them instead of checking
    // them before the run.
    default: return false;
    }
}

// json_to_field needs a resolver, but before the run there is no scene to resolve against. This
// one finds nothing; plain_kind keeps reference fields from getting that far.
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

} // namespace

void StepReader::object_path(Step& s, bool with_index) const {
    s.target = read_string(value, main_path, "an object path (\"Canvas/Panel/Button\")");
    // With `with_index` false, "index" stays untaken, so reject_unknown reports it unless the step
    // kind takes it itself.
    if (!with_index) return;
    if (const json* i = m.take("index"))
        s.index = read_int(*i, m.at("index"), 0, 1'000'000, "an index from 0 among the objects at the path");
}

// Sets s.component or throws, so field, operation and check_field_value can dereference it once
// this has returned.
void StepReader::component(Step& s) const {
    const std::string name = read_string(m.need("component", "a component type name"), m.at("component"),
                                         "a component type name");
    s.component = Registry::global().find(name);
    if (!s.component) fail(m.at("component"), fmt::format("unknown component type '{}'", name));
}

// Needs s.component to be set already. The failure lists the type's fields, to help with a
// misspelt name.
void StepReader::field(Step& s) const {
    const ComponentType& t = *s.component;
    const std::string name = read_string(m.need("field", "a field name"), m.at("field"), "a field name");
    s.field = t.field(name);
    if (!s.field) fail(m.at("field"), fmt::format("{} has no field '{}' (fields: {})", t.name, name, names_of(t.fields)));
}

// Needs s.component and s.field. The value goes into a throwaway component, so nothing live
// changes.
void StepReader::check_field_value(const Step& s, const json& v, const std::string& at) const {
    const ComponentType& t = *s.component;
    const FieldInfo& f = *s.field;
    // Returning here means "not checked", not "valid": the field may hold a reference, or the type
    // may have no way to create an instance.
    if (!plain_kind(f) || !t.create) return;
    std::unique_ptr<Component> scratch = t.create();
    NoRefs none;
    const std::string e = json_to_field(v, f, f.address(*scratch), none, at);
    // Thrown as it is rather than through fail(), which would put a second path in front: `at` was
    // already handed to json_to_field.
    if (!e.empty()) throw ScenarioParseError(e);
}

// A call's arguments: "argument" for an operation of one parameter (a number
// or [x, y, z]), "arguments" (a list, one per parameter) for several.
void StepReader::operation(Step& s) const {
    const std::string opname =
        read_string(m.need("operation", "an operation name"), m.at("operation"), "an operation name");
    s.operation = s.component->operation(opname);
    if (!s.operation)
        fail(m.at("operation"), fmt::format("{} has no operation '{}' (operations: {})", s.component->name, opname,
                                            names_of(s.component->operations)));
    const OperationInfo& op = *s.operation;
    const std::string name = fmt::format("{}.{}", s.component->name, op.name);
    // Both spellings are taken at once, whatever the operation needs. The wrong one then gets a
    // message saying which to use, instead of being reported as an unknown key.
    const json* one = m.take("argument");
    const json* many = m.take("arguments");
    // Sets only the member of OperationArg that matches the parameter's kind; the others keep
    // their defaults.
    auto read_one = [&](const json& v, ParamKind kind, const std::string& at) {
        OperationArg a;
        if (kind == ParamKind::vec3) {
            const auto f = read_floats(v, at, 3, "a vector [x, y, z]");
            a.vector = vec3(f[0], f[1], f[2]);
        } else if (kind == ParamKind::boolean) {
            if (!v.is_boolean()) fail(at, fmt::format("expects true or false, got {}", v.dump()));
            a.flag = v.get<bool>();
        } else {
            // Each kind other than vec3 and boolean is read as a number, so a new ParamKind needs
            // its own branch above if it is not one.
            a.number = static_cast<float>(read_number(v, at, -3.4e38, 3.4e38, "a number"));
        }
        return a;
    };
    if (op.params.empty()) {
        if (one || many) fail(m.at(one ? "argument" : "arguments"), fmt::format("{} takes no argument", name));
        return;
    }
    // A single parameter is given bare, so a vec3 is written "argument": [1, 2, 3]; accepting
    // "arguments" here would leave two spellings for one call.
    if (op.params.size() == 1) {
        if (many) fail(m.at("arguments"), fmt::format("{} takes one argument ({}): give it as \"argument\"", name,
                                                      describe_params(op.params)));
        if (!one)
            fail(path(), fmt::format("{} needs a {} \"argument\"", name, describe_param(op.params[0])));
        s.arguments.push_back(read_one(*one, op.params[0], m.at("argument")));
        return;
    }
    if (one) fail(m.at("argument"), fmt::format("{} takes {} arguments ({}): give them as \"arguments\": [...]", name,
                                                op.params.size(), describe_params(op.params)));
    if (!many) fail(path(), fmt::format("{} needs \"arguments\": [{}]", name, describe_params(op.params)));
    // The count must match exactly, which makes indexing both lists by the same `i` valid in the
    // loop below.
    if (!many->is_array() || many->size() != op.params.size())
        fail(m.at("arguments"), fmt::format("{} takes {} arguments ({}), got {}", name, op.params.size(),
                                            describe_params(op.params), many->dump()));
    // Arguments are stored in parameter order, and each path carries its index: a bad second one
    // is reported at ".../arguments/1".
    for (std::size_t i = 0; i < op.params.size(); ++i)
        s.arguments.push_back(read_one((*many)[i], op.params[i], json_child(m.at("arguments"), i)));
}

void StepReader::finger(Step& s) const {
    if (const json* f = m.take("finger")) s.finger = read_int(*f, m.at("finger"), 1, 10, "a finger number from 1 to 10");
}

void StepReader::over_frames(Step& s) const {
    // The default is set before the optional key is read, so s.count is at least 1 either way.
    s.count = 10;
    if (const json* f = m.take("over_frames")) s.count = read_int(*f, m.at("over_frames"), 1, 100'000, "a positive integer");
}

void StepReader::tolerance(Step& s, double fallback, double max, std::string_view what) const {
    s.tolerance = fallback;
    if (const json* t = m.take("tolerance")) s.tolerance = read_number(*t, m.at("tolerance"), 0, max, what);
}

// Nothing is returned when the key is absent; a key that is present but wrong throws, so an empty
// result does not hide a mistake.
std::optional<std::int64_t> StepReader::earlier_step(std::string_view key) const {
    const json* k = m.take(key);
    if (!k) return std::nullopt;
    return earlier_step(*k, key);
}

// Step numbers start at 1 and a step cannot name itself: step 5 accepts 1 to 4.
std::int64_t StepReader::earlier_step(const json& k, std::string_view key) const {
    // For the first step the range would be 1 to 0, which no value meets, so it gets a message of
    // its own.
    if (number < 2) fail(m.at(key), "the first step has no step before it to count from");
    return read_int(k, m.at(key), 1, static_cast<std::int64_t>(number) - 1,
                    fmt::format("an earlier step's number, 1 to {}", number - 1));
}

void StepReader::since_step(Step& s) const { s.since_step = earlier_step("since_step"); }

void StepReader::comparison(Step& s, std::string_view needs,
                            const std::function<void(const json&, const std::string&)>& equals) const {
    // All six keys are taken before any is judged, so giving two ways is reported as such and not
    // as an unknown key.
    const json* eq = m.take("equals");
    const json* field = m.take("equals_field");
    const json* pref = m.take("equals_pref");
    const json* unchanged = m.take("unchanged_since_step");
    const json* lo = m.take("at_least");
    const json* hi = m.take("at_most");
    // The two bounds count as one way together: "at_least" with "at_most" gives 1, while "equals"
    // with "at_least" gives 2 and is refused.
    const int ways = (eq != nullptr) + (field != nullptr) + (pref != nullptr) + (unchanged != nullptr) + (lo || hi);
    constexpr std::string_view choices =
        "\"equals\", \"equals_field\", \"equals_pref\", \"unchanged_since_step\", or \"at_least\" and/or \"at_most\"";
    if (ways == 0) fail(path(), fmt::format("needs {}, or another comparison ({})", needs, choices));
    if (ways > 1) fail(path(), fmt::format("compares one way only: {}", choices));
    if (eq) {
        s.compare = Step::Compare::equals;
        // The calling step supplies this reader because the type of the expected value depends on
        // what is compared, such as a field or a preference.
        equals(*eq, m.at("equals"));
    } else if (field) {
        s.compare = Step::Compare::field;
        const std::string at = m.at("equals_field");
        if (!field->is_object())
            fail(at, fmt::format("expects {{\"object\": path, \"component\": type, \"field\": name}}, got {}", field->dump()));
        // The nested object has its own JsonMembers, so its keys are tracked apart from the step's
        // and its typos are refused by the reject_unknown below.
        JsonMembers fm(*field, at);
        Step other;
        other.json_path = at;
        const json& o = fm.need("object", "the other object's path");
        StepReader fr(fm, o, fm.at("object"), folder, number);
        fr.object_path(other);
        // "component" may be left out when the outer step has one, which is then shared. If
        // neither names a type, component() is still called, so that its need() reports the
        // missing key. When the key is present, it is simply taken a second time there.
        if (fm.take("component") || !s.component) fr.component(other);
        else other.component = s.component;
        fr.field(other);
        fm.reject_unknown("\"equals_field\"");
        // `inner` carries this Step only as an address (object, index, component, field); it did
        // not go through parse_step.
        s.inner.push_back(std::move(other));
    } else if (pref) {
        s.compare = Step::Compare::pref;
        s.other_pref = read_string(*pref, m.at("equals_pref"), "a preference key");
    } else if (unchanged) {
        s.compare = Step::Compare::unchanged;
        s.remember_at = earlier_step(*unchanged, "unchanged_since_step");
    } else {
        s.compare = Step::Compare::range;
        if (lo) s.at_least = read_number(*lo, m.at("at_least"), -1e18, 1e18, "a number");
        if (hi) s.at_most = read_number(*hi, m.at("at_most"), -1e18, 1e18, "a number");
        // Equal bounds are allowed and leave a single value. Both optionals were set just above,
        // so dereferencing them is valid here.
        if (lo && hi && *s.at_least > *s.at_most)
            fail(m.at("at_most"), fmt::format("is below \"at_least\" ({:g}): no value is in that range", *s.at_least));
    }
}

void read_scene_ref(const json& v, const std::string& path, const fs::path& folder, std::string& out, bool& is_file) {
    out = read_string(v, path, "a scene name or a .json scene file");
    // The extension alone decides, and its case counts. Whether the scene exists is not checked
    // here.
    is_file = fs::path(out).extension() == ".json";
    // Relative files are resolved against the scenario's folder, not the working directory:
    // "../b.json" in "tests/a" becomes "tests/b.json". Scene names and absolute paths stay as
    // written.
    if (is_file && fs::path(out).is_relative()) out = (folder / out).lexically_normal().string();
}

void StepReader::scene_ref(const json& v, const std::string& at, std::string& out, bool& is_file) const {
    read_scene_ref(v, at, folder, out, is_file);
}

// The inner step gets the outer step's number, so "since_step" inside it counts back from the
// outer step.
Step StepReader::nested(const json& v, const std::string& at) const { return parse_step(v, at, folder, number); }

// The default for kinds that have no value to remember: it returns a reason and leaves the output
// untouched. A kind that can be named by "unchanged_since_step" overrides it.
std::string StepType::current_value(StepRunner&, const Step&, json&) const {
    return fmt::format("a \"{}\" step remembers no value", name());
}

Step parse_step(const json& node, const std::string& path, const fs::path& folder, std::size_t number) {
    if (!node.is_object()) scenario_fail(path, "a step must be a JSON object");
    const StepType* type = nullptr;
    // Goes through all keys instead of stopping at the first match, so that two actions in one
    // step are refused. A kind must therefore not share its name with an option key such as
    // "index" or "finger", or steps using that option would seem to have two actions.
    for (const auto& [key, _] : node.items()) {
        const StepType* t = find_step_type(key);
        if (!t) continue;
        if (type) scenario_fail(path, fmt::format("one action per step, found \"{}\" and \"{}\"", type->name(), t->name()));
        type = t;
    }
    if (!type) {
        // Handled first because the next line reads the first key, and an empty object has none.
        if (node.empty()) scenario_fail(path, "an empty step");
        scenario_fail(json_child(path, node.begin().key()), fmt::format("unknown step \"{}\"", node.begin().key()));
    }
    Step s;
    s.type = type;
    s.json_path = path;
    JsonMembers m(node, path);
    const std::string main_path = m.at(type->name());
    // Cannot be null, as the loop above found this key in the same object. Taking it also marks it
    // as used, so that reject_unknown accepts it.
    const json& v = *m.take(type->name());
    // The reader holds references to these locals and to the JSON, so a kind must not keep it
    // beyond parse.
    StepReader reader(m, v, main_path, folder, number);
    type->parse(reader, s);
    m.reject_unknown(fmt::format("a \"{}\" step", type->name()));
    return s;
}

} // namespace engine
