#pragma once
// Every key the game keeps in the preference store, defined once. Each
// constant is spelled like the key it names. Flags count as set only when
// they equal 1 (the layout flags: only when they equal "true").
#include <array>
#include <string>
#include <string_view>

namespace key {

// ---- progress (the Preferences record) -------------------------------------
inline constexpr std::string_view level = "level";               // int, 1
inline constexpr std::string_view levelUnlock = "levelUnlock";   // int, 1
inline constexpr std::string_view score = "score";               // int, 0: coin balance
inline constexpr std::string_view rateUs = "rateUs";             // int, 1: main-menu start-ups
inline constexpr std::string_view control = "control";           // int, 1
inline constexpr std::string_view swordSelected = "swordSelected"; // int, 1
inline constexpr std::string_view sword1Unlock = "sword1Unlock"; // int, 0
inline constexpr std::string_view sword2Unlock = "sword2Unlock"; // int, 0

// ---- supplies and weapons ----------------------------------------------------
inline constexpr std::string_view grenade = "grenade";
inline constexpr std::string_view GiveHealth = "GiveHealth";
inline constexpr std::string_view GiveBullets = "GiveBullets";
inline constexpr std::string_view GiveBullets1 = "GiveBullets1"; // flag: a bullet grant waits
inline constexpr std::string_view NewBullets = "NewBullets";     // flag: never cleared
inline constexpr std::string_view Pistol = "Pistol";
inline constexpr std::string_view M146 = "M146"; // the rifle shown as M416
inline constexpr std::string_view Mp5 = "Mp5";
inline constexpr std::string_view ShotGun = "ShotGun";
inline constexpr std::string_view Sniper = "Sniper";
inline constexpr std::string_view No_ADS = "No_ADS";

// ---- menu routing ------------------------------------------------------------
// One-shot requests to reopen the menu on a mode's panel; which levels are in
// which mode is the level table's (assets/levels.json: 1-8, 9-16, 17-24).
inline constexpr std::string_view EliteMissionPanel = "EliteMissionPanel";
inline constexpr std::string_view RoyaleBattlePanel = "RoyaleBattlePanel";
inline constexpr std::string_view CombatFieldPanel = "CombatFieldPanel";
// "level<n>": the player reached level n by the next-level button; the levels
// with such a mark ("level10" to "level24") are marked in the level table.
inline std::string reached_level(int n) { return std::string(level) + std::to_string(n); }

// ---- countdown and chest time stamps (decimal tick strings) ------------------
inline constexpr std::string_view LastChestOpen = "LastChestOpen";
inline constexpr std::string_view LastButtonOpen = "LastButtonOpen";
inline constexpr std::string_view LastButtonOpen1 = "LastButtonOpen1"; // health button
inline constexpr std::string_view LastButtonOpen2 = "LastButtonOpen2"; // coin button
inline constexpr std::string_view LastButtonOpen3 = "LastButtonOpen3"; // bullet button

// ---- written, read by nobody ---------------------------------------------------
inline constexpr std::string_view PlayerGiveAmmo = "PlayerGiveAmmo";
inline constexpr std::string_view WatchaddCoin = "WatchaddCoin";
inline constexpr std::string_view WatchaddHealth = "WatchaddHealth";
inline constexpr std::string_view WatchaddGrenade = "WatchaddGrenade";
inline constexpr std::string_view Watchaddbullets = "Watchaddbullets";

// ---- on-screen control layout ------------------------------------------------
// One string flag ("true" once dragged) and three float axes per control.
struct ControlLayoutKeys {
    std::string_view control;
    std::string_view flag;
    std::string_view x, y, z;
    std::string_view drag_component, drop_component;
};

inline constexpr std::string_view layout_flag_set = "true";

inline constexpr std::array<ControlLayoutKeys, 11> control_layout{{
    {"Fire", "Customized1", "FireX", "FireY", "FireZ", "Fire_Drag", "Fire_Drop"},
    {"Zoom", "Customized2", "ZoomX", "ZoomY", "ZoomZ", "Zoom_Drag", "Zoom_Drop"},
    {"GunChange", "Customized3", "GunChangeX", "GunChangeY", "GunChangeZ", "GunChange_Drag", "GunChange_Drop"},
    {"GunPickup", "Customized4", "GunPickupX", "GunPickupY", "GunPickupZ", "GunPickup_Drag", "GunPickup_Drop"},
    {"GunDrop", "Customized5", "GunDropX", "GunDropY", "GunDropZ", "GunDrop_Drag", "GunDrop_Drop"},
    {"Jump", "Customized6", "JumpX", "JumpY", "JumpZ", "Jump_Drag", "Jump_Drop"},
    {"Movement", "Customized7", "MovementX", "MovementY", "MovementZ", "Movement_Drag", "Movement_Drop"},
    {"Reload", "Customized8", "ReloadX", "ReloadY", "ReloadZ", "Reload_Drag", "Reload_Drop"},
    {"Run", "Customized9", "RunX", "RunY", "RunZ", "Run_Drag", "Run_Drop"},
    {"Crouch", "Customized10", "CrouchX", "CrouchY", "CrouchZ", "Crouch_Drag", "Crouch_Drop"},
    {"Gernade", "Customized11", "GernadeX", "GernadeY", "GernadeZ", "Gernade_Drag", "Gernade_Drop"},
}};

} // namespace key

// Flag rules shared by every reader.
inline bool flag_set(int value) { return value == 1; }
inline bool layout_flag_set(std::string_view value) { return value == key::layout_flag_set; }
