#include <gtest/gtest.h>

#include <string>

#include "items/ammo_check.h"
#include "items/input_manager.h"
#include "items/item.h"
#include "items/tooltip.h"
#include "items/use_objects.h"
#include "items/use_tooltip.h"
#include "platform/engine/engine.h"
#include "packages/inventory/inventory.h"
#include "packages/inventory/weapon_manager.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"

namespace {

// The player's view at the origin looking along +z; a medkit 1.4 ahead, a
// rifle pick-up and two ammunition boxes off to the side, a tagged crate
// without an item, a plain wall.
// `handed_button`: the scene sets UseObjects' button itself and keeps it hidden.
std::string scene(bool touch, float medkit_z = 1.4f, bool handed_button = false) {
    return R"({"objects": [
  {"name": "Settings", "components": [{"type": "InputManager", "_useMobileInput": )" +
           std::string(touch ? "true" : "false") + R"(}]},
  {"name": "Player", "components": [{"type": "Inventory", "slotCount": 3}, {"type": "WeaponManager",
     "weapons": ["Player/Hands/Pistol", "Player/Hands/Rifle"], "current": "Pistol"}, {"type": "AmmoCheck"}],
   "children": [{"name": "View", "components": [{"type": "UseObjects")" +
           std::string(handed_button ? R"(, "useButton": "Canvas/UseButton")" : "") + R"(}]},
                {"name": "Hands", "children": [{"name": "Pistol"}, {"name": "Rifle", "active": false}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "UseCursor", "children": [{"name": "Label", "components": [{"type": "Text", "text": "old"}]}]},
    {"name": "UseButton", "position": [1100, 300, 0], "active": )" +
           std::string(handed_button ? "false" : "true") + R"(,
     "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Tip", "active": false, "children": [{"name": "Body", "components": [{"type": "Text"}]}]}]},
  {"name": "Medkit", "tag": "Item", "position": [0, 0, )" +
           std::to_string(medkit_z) + R"(], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.02, 0.02, 0.02]},
     {"type": "Item", "id": 7, "title": "Medkit", "description": "Heals", "itemType": 3}]},
  {"name": "RifleOnFloor", "tag": "Item", "position": [5, 0, 1], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 0.2]}, {"type": "WeaponPickup", "weaponName": "Rifle"}]},
  {"name": "Box30", "tag": "Item", "position": [10, 0, 1], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 0.2]}, {"type": "Item", "title": "Ammo", "itemType": 2, "ammo": 30}]},
  {"name": "Box12", "tag": "Item", "position": [15, 0, 1], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 0.2]}, {"type": "Item", "title": "Ammo", "itemType": 2, "ammo": 12}]},
  {"name": "Crate", "tag": "Item", "position": [20, 0, 1], "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]},
  {"name": "Wall", "position": [25, 0, 1], "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}
]})";
}

struct UseAndPickUp : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    ~UseAndPickUp() override { InputManager::useMobileInput = false; }

    void load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(json, "use test", &error)) << error;
        frame();
    }
    void frame() { e.run_frames(1, 0.02f); }
    // Moves the view in front of a thing at x (the things stand at z = 1).
    void look_at_x(float x) {
        e.find_path("Player/View")->set_position({x, 0, 0});
        frame();
    }
    void press_use() {
        e.input().set_key(engine::KeyCode::E, true);
        frame();
        e.input().set_key(engine::KeyCode::E, false);
        frame();
    }
    bool cursor_shown() { return e.find_path("Canvas/UseCursor")->active_self(); }
    std::string cursor_text() { return e.find_path("Canvas/UseCursor/Label")->get_component<engine::Text>()->text; }
    engine::Inventory& inventory() { return *e.find_path("Player")->get_component<engine::Inventory>(); }
};

TEST_F(UseAndPickUp, TheCursorNamesWhatIsInReach) {
    load(scene(false));
    EXPECT_TRUE(cursor_shown());
    EXPECT_EQ(cursor_text(), "Medkit");
    look_at_x(5);
    EXPECT_EQ(cursor_text(), "Rifle");
    // A tagged object with neither component: the cursor stays, text unchanged.
    look_at_x(20);
    EXPECT_TRUE(cursor_shown());
    EXPECT_EQ(cursor_text(), "Rifle");
    look_at_x(25);
    EXPECT_FALSE(cursor_shown());
    EXPECT_EQ(cursor_text(), "");

    load(scene(false, 1.6f));
    EXPECT_FALSE(cursor_shown());
    EXPECT_EQ(cursor_text(), "");
}

TEST_F(UseAndPickUp, TheUseKeyTakesItemsAndWeapons) {
    load(scene(false));
    press_use();
    EXPECT_FALSE(e.find_path("Medkit")->active_self());
    ASSERT_EQ(inventory().items().size(), 1u);
    look_at_x(5);
    press_use();
    EXPECT_TRUE(e.find_path("Player/Hands/Rifle")->active_self());
    EXPECT_FALSE(e.find_path("Player/Hands/Pistol")->active_self());
    EXPECT_EQ(e.find_path("RifleOnFloor"), nullptr);

    // Ammunition is counted once it has been carried, and stays counted.
    auto* ammo = e.find_path("Player")->get_component<AmmoCheck>();
    look_at_x(10);
    press_use();
    look_at_x(15);
    press_use();
    EXPECT_EQ(ammo->CountAmmo(), 42);
    // The inventory holds three: a fourth item stays in the world.
    look_at_x(20);
    EXPECT_EQ(inventory().items().size(), 3u);
    Item copy(*e.find_path("Box30")->get_component<Item>());
    EXPECT_EQ(copy.ammo, 0);
    EXPECT_EQ(copy.title, "Ammo");
}

TEST_F(UseAndPickUp, InTouchPlayTheButtonTakesTheLastThingLookedAt) {
    load(scene(true));
    auto* button = e.find_path("Canvas/UseButton")->get_component<engine::Button>();
    EXPECT_TRUE(button->game_object().active_self());
    look_at_x(10);
    EXPECT_EQ(button->listener_count(), 1u);
    std::string why;
    ASSERT_TRUE(e.system<engine::UiSystem>()->click_object(button->game_object(), why)) << why;
    frame();
    EXPECT_FALSE(e.find_path("Box30")->active_self());
    EXPECT_TRUE(e.find_path("Medkit")->active_self());
    // Nothing in reach: the button is hidden again.
    look_at_x(25);
    EXPECT_FALSE(button->game_object().active_self());
}

// A button the scene hands over (hidden, so no search by name could find it)
// shows only in touch play, whatever is looked at.
TEST_F(UseAndPickUp, AHandedButtonShowsOnlyInTouchPlay) {
    load(scene(false, 1.4f, true));
    EXPECT_TRUE(cursor_shown());
    EXPECT_FALSE(e.find_path("Canvas/UseButton")->active_self());
    look_at_x(5);
    EXPECT_FALSE(e.find_path("Canvas/UseButton")->active_self());

    load(scene(true, 1.4f, true));
    auto* button = e.find_path("Canvas/UseButton")->get_component<engine::Button>();
    EXPECT_TRUE(button->game_object().active_self());
    std::string why;
    ASSERT_TRUE(e.system<engine::UiSystem>()->click_object(button->game_object(), why)) << why;
    frame();
    EXPECT_FALSE(e.find_path("Medkit")->active_self());
    for (const auto& line : e.log().lines()) EXPECT_EQ(line.find("missing"), std::string::npos) << line;
}

TEST_F(UseAndPickUp, TheTooltipShowsTitleAndDescription) {
    load(scene(false));
    auto* tip = e.find_path("Canvas/Tip")->add_component<Tooltip>();
    e.find_path("Canvas/Tip")->set_active(true);
    frame();
    tip->GenerateContent(*e.find_path("Medkit")->get_component<Item>());
    EXPECT_EQ(e.find_path("Canvas/Tip/Body")->get_component<engine::Text>()->text, "Medkit\nHeals\n");
}

// The tooltip follows the cursor: an item's text, a weapon pick-up's name
// and description, hidden with nothing in reach. Its panel starts hidden,
// so it is filled before it has ever started.
TEST_F(UseAndPickUp, TheTooltipFollowsTheCursor) {
    load(scene(false));
    e.find_path("RifleOnFloor")->get_component<engine::WeaponPickup>()->description = "Loud";
    auto* tip = e.find_path("Canvas/Tip")->add_component<Tooltip>();
    auto* follow = e.find_path("Player/View")->add_component<UseTooltip>();
    follow->view = e.find_path("Player/View")->get_component<UseObjects>();
    follow->tooltip = tip;
    auto shown = [&] { return e.find_path("Canvas/Tip")->active_self(); };
    auto text = [&] { return e.find_path("Canvas/Tip/Body")->get_component<engine::Text>()->text; };
    frame();
    frame();
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), "Medkit\nHeals\n");
    look_at_x(5);
    frame();
    EXPECT_EQ(text(), "Rifle\nLoud\n");
    look_at_x(25);
    frame();
    EXPECT_FALSE(shown());
}

} // namespace
