#pragma once
// Reading JSON text that comes from outside the code (scene, template and
// scenario files). Stricter than the JSON library alone: nesting deeper than
// max_json_depth and a key given twice in one object are errors, and no
// exception of the library gets out (a number such as 1e999 is an error
// naming its place, not an end of the program).
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// Arrays and objects inside each other. The deepest shipped file uses under
// 20; the limit keeps every reader and builder that walks the result by
// recursion far from the end of the stack.
constexpr int max_json_depth = 128;

// False with `error` filled as "<label>: <where>: <what>" on bad text.
bool parse_json_text(const std::string& text, const std::string& label, nlohmann::json& out, std::string& error);

} // namespace engine
