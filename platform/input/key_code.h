#pragma once
// Key codes: digits and letters are their character codes ('7' is 55,
// 'w' is 119); the rest follow the usual desktop numbering.
#include <optional>
#include <string_view>

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow,
    RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
    Mouse0 = 323, Mouse1, Mouse2,
};

inline constexpr int key_code_count = 330;

// "w", "space", "left shift", "7", "mouse 0"; case-insensitive. Also a number.
std::optional<KeyCode> key_code_from_name(std::string_view name);
std::string_view key_code_name(KeyCode key);

} // namespace engine
