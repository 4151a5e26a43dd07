/*
 * Parses the text entries of an animator into a table of parameters and states, and tests state
 * conditions against current values. Each entry is read from left to right through a Cursor; a
 * syntax error throws EntryError, which parse_animator_table turns into a message before going on
 * with the next entry. Parameters are parsed before states because conditions and speed attributes
 * are resolved to parameter indexes during parsing. At run time state_matches and clause_holds use
 * those indexes directly on a value list in the same order, with no name lookup.
 */
#include "platform/animation/state_table.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

namespace engine {

const char* animator_parameter_type_name(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::integer: return "int";
    case AnimatorParameterType::floating: return "float";
    case AnimatorParameterType::boolean: return "bool";
    case AnimatorParameterType::trigger: return "trigger";
    }
    return "?";
}

// The result is a position in the table, which clauses store, so parameters must not be reordered
// or removed once states have been parsed.
int AnimatorTable::find_parameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorTable::find_state(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Thrown inside one entry's parse; caught per entry so one bad line only
// loses that line.
struct EntryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Plain ASCII ranges keep the accepted names independent of the locale.
bool is_ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Holds a view of the entry, and the views it returns point into the same text. That text must
// outlive them, so names that are kept are copied into strings.
class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}

    void skip_space() {
        while (i_ < s_.size() && is_space(s_[i_])) ++i_;
    }
    bool at_end() {
        skip_space();
        return i_ >= s_.size();
    }
    char peek() {
        skip_space();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    // Matches characters, not whole words, so where one token begins with another the caller must
    // try the longer one first. Apart from skipped spaces, nothing is consumed on a mismatch.
    bool accept(std::string_view token) {
        skip_space();
        if (s_.substr(i_, token.size()) != token) return false;
        i_ += token.size();
        return true;
    }
    void expect(std::string_view token, std::string_view what) {
        if (!accept(token)) throw EntryError(fmt::format("expected '{}' {}{}", token, what, found()));
    }
    std::string_view ident(std::string_view what) {
        skip_space();
        const std::size_t start = i_;
        // The first character is held to a stricter rule, so a name cannot begin with a digit and
        // a number is never taken for a name.
        if (i_ < s_.size() && is_ident_start(s_[i_]))
            while (i_ < s_.size() && is_ident_char(s_[i_])) ++i_;
        if (i_ == start) throw EntryError(fmt::format("expected {}{}", what, found()));
        return s_.substr(start, i_ - start);
    }
    // A number, if one starts here.
    std::optional<double> number() {
        skip_space();
        const char* first = s_.data() + i_;
        const char* last = s_.data() + s_.size();
        if (first != last && *first == '+') ++first; // from_chars takes no '+'
        double v = 0.0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        // from_chars also reads "inf" and "nan", which are refused here. The position has not
        // moved past the spaces yet, so the caller can try something else: "speed = info" fails as
        // a number and is then read as the parameter info.
        if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
        i_ = static_cast<std::size_t>(ptr - s_.data());
        return v;
    }
    // Everything up to (not including) the first of `stops`, trimmed.
    std::string_view until_any(std::string_view stops) {
        // Unlike ident, this lets a name hold spaces and other characters, as in "Run Fast (length
        // = 2)", which gives "Run Fast".
        const std::size_t start = i_;
        while (i_ < s_.size() && stops.find(s_[i_]) == std::string_view::npos) ++i_;
        return trim(s_.substr(start, i_ - start));
    }
    std::string_view rest() {
        const std::string_view r = s_.substr(i_);
        i_ = s_.size();
        return r;
    }
    std::string found() {
        skip_space();
        if (i_ >= s_.size()) return " at the end";
        return fmt::format(" at '{}'", s_.substr(i_, 12));
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

std::optional<AnimatorParameterType> parse_type(std::string_view t) {
    if (t == "int" || t == "integer") return AnimatorParameterType::integer;
    if (t == "float") return AnimatorParameterType::floating;
    if (t == "bool") return AnimatorParameterType::boolean;
    if (t == "trigger") return AnimatorParameterType::trigger;
    return std::nullopt;
}

bool is_flag(AnimatorParameterType t) {
    return t == AnimatorParameterType::boolean || t == AnimatorParameterType::trigger;
}

AnimatorParameterDef parse_parameter(std::string_view text) {
    Cursor c(text);
    AnimatorParameterDef p;
    p.name = std::string(c.ident("a parameter name"));
    c.expect(":", "after the parameter name");
    const std::string_view type_name = c.ident("a type (int, float, bool or trigger)");
    const auto type = parse_type(type_name);
    if (!type) throw EntryError(fmt::format("unknown type '{}' (int, float, bool or trigger)", type_name));
    p.type = *type;
    if (c.accept("=")) {
        if (is_flag(p.type)) {
            if (c.accept("true")) p.default_value = 1.0;
            else if (c.accept("false")) p.default_value = 0.0;
            else throw EntryError(fmt::format("a {} starts true or false{}", type_name, c.found()));
            // "= false" is accepted for a trigger because it says what already applies.
            if (p.type == AnimatorParameterType::trigger && p.default_value != 0.0)
                throw EntryError("a trigger always starts unset");
        } else {
            const auto v = c.number();
            if (!v) throw EntryError(fmt::format("expected a number after '='{}", c.found()));
            if (p.type == AnimatorParameterType::integer) {
                // Values are kept as doubles, which hold each whole number in this range exactly.
                // 3 passes, while 3.5 and 3000000000 are refused.
                if (*v != std::floor(*v) || std::fabs(*v) > 2147483647.0)
                    throw EntryError(fmt::format("an int starts at a whole number, not {}", *v));
                p.default_value = *v;
            } else {
                // Rounded to float just as parse_clause rounds its literals, so a default of 0.1
                // equals a condition's 0.1.
                p.default_value = static_cast<float>(*v);
            }
        }
    }
    if (!c.at_end()) throw EntryError(fmt::format("unexpected text{}", c.found()));
    return p;
}

// Writes the index for the caller to store and returns the definition for type checks. The
// reference points into the table, which does not change while a state is being parsed.
const AnimatorParameterDef& lookup(const AnimatorTable& t, std::string_view name, int& index) {
    index = t.find_parameter(name);
    if (index < 0) throw EntryError(fmt::format("no parameter '{}' (declare it in the parameters list)", name));
    return t.parameters[static_cast<std::size_t>(index)];
}

AnimatorClause parse_clause(Cursor& c, const AnimatorTable& t) {
    AnimatorClause cl;
    if (c.accept("!")) {
        const std::string_view name = c.ident("a parameter name after '!'");
        const auto& p = lookup(t, name, cl.parameter);
        // Triggers are excluded too: a condition can only ask whether one is set.
        if (p.type != AnimatorParameterType::boolean)
            throw EntryError(fmt::format("'!{}': only a bool can be tested as unset", name));
        cl.compare = AnimatorCompare::is_false;
        return cl;
    }
    const std::string_view name = c.ident("a parameter name");
    const auto& p = lookup(t, name, cl.parameter);
    // The two-character operators come first because accept matches prefixes. With "<" ahead of
    // "<=", "hp <= 3" would match "<" and then fail to read a number at "= 3".
    static constexpr std::pair<std::string_view, AnimatorCompare> ops[] = {
        {"==", AnimatorCompare::equal},      {"!=", AnimatorCompare::not_equal},
        {"<=", AnimatorCompare::less_equal}, {">=", AnimatorCompare::greater_equal},
        {"<", AnimatorCompare::less},        {">", AnimatorCompare::greater},
    };
    std::optional<AnimatorCompare> op;
    for (const auto& [token, cmp] : ops)
        if (c.accept(token)) {
            op = cmp;
            break;
        }
    // The operator is read before the type is looked at, so a wrong one on a bool or trigger gets
    // a message of its own.
    if (is_flag(p.type)) {
        if (!op) {
            cl.compare = AnimatorCompare::is_true;
            return cl;
        }
        if (p.type == AnimatorParameterType::trigger)
            throw EntryError(fmt::format("'{}' is a trigger: name it alone to test that it is set", name));
        if (*op != AnimatorCompare::equal && *op != AnimatorCompare::not_equal)
            throw EntryError(fmt::format("'{}' is a bool: compare it with == or != only", name));
        bool want;
        if (c.accept("true")) want = true;
        else if (c.accept("false")) want = false;
        else throw EntryError(fmt::format("'{}' is a bool: compare it with true or false{}", name, c.found()));
        // Both spellings reduce to a plain flag test: "grounded != false" starts with want false,
        // flips it to true and becomes is_true.
        if (*op == AnimatorCompare::not_equal) want = !want;
        cl.compare = want ? AnimatorCompare::is_true : AnimatorCompare::is_false;
        return cl;
    }
    if (!op)
        throw EntryError(fmt::format("'{}' is a {} parameter: compare it with a number{}", name,
                                     animator_parameter_type_name(p.type), c.found()));
    const auto v = c.number();
    if (!v) throw EntryError(fmt::format("expected a number after '{}'{}", name, c.found()));
    cl.compare = *op;
    // A float parameter holds float values: compare with the float nearest
    // the literal, or "speed == 0.1" would never hold.
    cl.value = p.type == AnimatorParameterType::floating ? static_cast<double>(static_cast<float>(*v)) : *v;
    return cl;
}

void parse_attributes(Cursor& c, const AnimatorTable& t, AnimatorStateDef& s) {
    // The opening bracket is already consumed. At least one attribute is required, so "()" is an
    // error, and a length, clip, hold or blend given twice keeps the later value.
    do {
        const std::string_view key = c.ident("an attribute (length, speed, clip, hold or blend)");
        c.expect("=", fmt::format("after '{}'", key));
        if (key == "length") {
            const auto v = c.number();
            if (!v || *v <= 0.0) throw EntryError(fmt::format("length is a number of seconds above 0{}", c.found()));
            s.length = static_cast<float>(*v);
            s.length_given = true;
        } else if (key == "clip") {
            s.clip = std::string(c.ident("a clip name after 'clip ='"));
        } else if (key == "hold" || key == "blend") {
            const auto v = c.number();
            if (!v || !(*v >= 0.0) || !std::isfinite(*v))
                throw EntryError(fmt::format("{} is a number of {} of 0 or more{}", key,
                                             key == "hold" ? "play-throughs" : "seconds", c.found()));
            (key == "hold" ? s.hold : s.blend) = static_cast<float>(*v);
        } else if (key == "speed") {
            // A fixed rate is tried first; if no number starts here, the text must name a float
            // parameter, whose index is stored instead.
            if (const auto v = c.number()) {
                s.speed = static_cast<float>(*v);
            } else {
                const std::string_view name = c.ident("a number or a float parameter after 'speed ='");
                const auto& p = lookup(t, name, s.speed_parameter);
                if (p.type != AnimatorParameterType::floating)
                    throw EntryError(fmt::format("speed parameter '{}' is a {}, not a float", name,
                                                 animator_parameter_type_name(p.type)));
            }
        } else {
            throw EntryError(fmt::format("unknown attribute '{}' (length, speed, clip, hold or blend)", key));
        }
    } while (c.accept(","));
    c.expect(")", "after the attributes");
}

// The parts have a fixed order: name, attributes, condition, behaviour paths, with only the name
// required. "Run (length = 0.8): speed > 0.1 && grounded || dash @ Rig/Feet, Fx" gives two groups,
// one with the speed and grounded clauses and one with dash, and two paths. So && binds tighter
// than ||, and there are no brackets inside conditions.
AnimatorStateDef parse_state(std::string_view text, const AnimatorTable& t) {
    Cursor c(text);
    AnimatorStateDef s;
    s.name = std::string(c.until_any("(:@"));
    if (s.name.empty()) throw EntryError("a state needs a name");
    if (c.accept("(")) parse_attributes(c, t, s);
    if (c.accept(":")) {
        do {
            std::vector<AnimatorClause> group;
            do group.push_back(parse_clause(c, t));
            while (c.accept("&&"));
            s.any_of.push_back(std::move(group));
        } while (c.accept("||"));
    }
    if (c.accept("@")) {
        // Takes all remaining text, so a path may hold any character but a comma.
        const std::string_view list = c.rest();
        std::size_t start = 0;
        // The <= gives a trailing comma one more round: for "A," start reaches 2, the length of
        // the list, the path there is empty and the entry is refused. A lone '@' fails in the same
        // way. After a proper last path start is one past the length and the loop ends.
        while (start <= list.size()) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            const std::string_view path = trim(list.substr(start, comma - start));
            if (path.empty()) throw EntryError("an empty behaviour path after '@'");
            s.behaviour_paths.emplace_back(path);
            start = comma + 1;
        }
    }
    // Catches leftovers after a part that parsed well, such as a stray word after the closing
    // bracket.
    if (!c.at_end()) throw EntryError(fmt::format("unexpected text{}", c.found()));
    return s;
}

} // namespace

AnimatorTable parse_animator_table(const std::vector<std::string>& parameters,
                                   const std::vector<std::string>& states, std::vector<std::string>& errors) {
    AnimatorTable t;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        try {
            AnimatorParameterDef p = parse_parameter(parameters[i]);
            // The first declaration stays and the later one is dropped with an error.
            if (t.find_parameter(p.name) >= 0) throw EntryError(fmt::format("parameter '{}' declared twice", p.name));
            t.parameters.push_back(std::move(p));
        } catch (const EntryError& e) {
            // The message carries the index in the source list. A dropped entry leaves no gap in
            // the table, so table indexes after it are lower than list indexes.
            errors.push_back(fmt::format("parameters[{}] '{}': {}", i, parameters[i], e.what()));
        }
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
        try {
            // A state that uses a parameter whose own declaration was refused fails here as well,
            // so one bad line can produce several messages.
            AnimatorStateDef s = parse_state(states[i], t);
            if (t.find_state(s.name) >= 0) throw EntryError(fmt::format("state '{}' listed twice", s.name));
            t.states.push_back(std::move(s));
        } catch (const EntryError& e) {
            errors.push_back(fmt::format("states[{}] '{}': {}", i, states[i], e.what()));
        }
    }
    return t;
}

bool clause_holds(const AnimatorClause& clause, const std::vector<double>& values) {
    // Needs one value for each table parameter, in table order. The index is not negative, because
    // lookup throws for unknown names.
    const double v = values[static_cast<std::size_t>(clause.parameter)];
    switch (clause.compare) {
    case AnimatorCompare::equal: return v == clause.value;
    case AnimatorCompare::not_equal: return v != clause.value;
    case AnimatorCompare::less: return v < clause.value;
    case AnimatorCompare::less_equal: return v <= clause.value;
    case AnimatorCompare::greater: return v > clause.value;
    case AnimatorCompare::greater_equal: return v >= clause.value;
    // Flags are numbers here: zero is unset and anything else is set.
    case AnimatorCompare::is_true: return v != 0.0;
    case AnimatorCompare::is_false: return v == 0.0;
    }
    return false;
}

// True as soon as one group has all its clauses holding. A state without a condition has no groups
// and gives false, so it is never chosen by its condition. Parsing puts at least one clause in
// each group; an empty group would count as true.
bool state_matches(const AnimatorStateDef& state, const std::vector<double>& values) {
    for (const auto& group : state.any_of) {
        bool all = true;
        for (const auto& c : group)
            if (!clause_holds(c, values)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

} // namespace engine
