#pragma once
// The game's saved-state keys the framework is defined to read and write.
#include <string_view>

namespace fps::keys {
inline constexpr std::string_view GiveHealth = "GiveHealth";
inline constexpr std::string_view GiveBullets = "GiveBullets";
inline constexpr std::string_view GiveBullets1 = "GiveBullets1";
inline constexpr std::string_view NewBullets = "NewBullets";
inline constexpr std::string_view grenade = "grenade";
} // namespace fps::keys
