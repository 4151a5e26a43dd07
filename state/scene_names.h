#pragma once
// Scene names as the scene index lists them.
#include <string_view>

namespace scene {
inline constexpr std::string_view Splash = "Splash";
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view LoadingScene = "LoadingScene";
inline constexpr std::string_view GamePlay1 = "GamePlay 1";
} // namespace scene
