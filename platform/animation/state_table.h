#pragma once
// The animator's parameter list and state table, parsed from the scene's
// plain-text entries (docs/animation.md has the full format):
//
//   "parameters": ["legs: int", "legs_speed: float = 1", "aim: bool", "jump: trigger"]
//   "states":     ["Idle: legs == 0",
//                  "Walk(speed = legs_speed): legs == 1 || legs == 2",
//                  "Attack(length = 1.2): corp == 2 && !aim @ Voice, Sounds/Roar"]
//
// A state is a name, optional attributes (length in seconds, default 1;
// speed: a number or a float parameter, default 1; clip: a pose clip's
// name; hold: play-throughs before a state below it may take over; blend:
// seconds of cross-fade into its pose, default 0.15), an optional condition
// (clauses joined by && and ||, && binding tighter) and optional behaviour
// objects after '@' (paths below the animator's object). The first state is
// the default. A state without a condition is never chosen by the
// conditions: it is entered only as the default.
//
// Parsing is a pure function so the format is tested without a scene. A
// broken entry is reported and left out; the rest of the table still works.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { integer, floating, boolean, trigger };

const char* animator_parameter_type_name(AnimatorParameterType type);

struct AnimatorParameterDef {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::integer;
    double default_value = 0.0; // booleans and triggers: 0 or 1
};

enum class AnimatorCompare { equal, not_equal, less, less_equal, greater, greater_equal, is_true, is_false };

struct AnimatorClause {
    int parameter = -1; // index into AnimatorTable::parameters
    AnimatorCompare compare = AnimatorCompare::is_true;
    double value = 0.0; // float parameters: the literal rounded to float first
};

struct AnimatorStateDef {
    std::string name;
    float length = 1.f;        // seconds of one play-through at speed 1
    float speed = 1.f;         // playback rate; times the speed parameter if any
    int speed_parameter = -1;  // a float parameter, or -1
    bool length_given = false; // `length` was written (else a clip's own length serves)
    std::string clip;          // pose clip asset played in this state, or empty
    // Play-throughs the state keeps once entered: until then only states
    // above it in the table may take over (a flinch plays out). 0: none.
    float hold = 0.f;
    float blend = 0.15f;       // seconds over which its pose takes over from the last one
    // Any of these groups matches when all its clauses hold; none: never.
    std::vector<std::vector<AnimatorClause>> any_of;
    std::vector<std::string> behaviour_paths;
};

struct AnimatorTable {
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorStateDef> states;

    // Index of a parameter, -1 when there is none of that name.
    int find_parameter(std::string_view name) const;
    int find_state(std::string_view name) const;
};

// Parses both lists. Each problem is appended to `errors` as one line naming
// the list, the entry index, the entry text and what is wrong.
AnimatorTable parse_animator_table(const std::vector<std::string>& parameters,
                                   const std::vector<std::string>& states, std::vector<std::string>& errors);

// Against the parameter values, one per parameter (booleans and triggers
// as 0 / 1; a double holds every int and float value exactly).
bool clause_holds(const AnimatorClause& clause, const std::vector<double>& values);
bool state_matches(const AnimatorStateDef& state, const std::vector<double>& values);

} // namespace engine
