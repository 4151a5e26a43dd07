#pragma once
// UseObjects: on the player's view. Every frame a ray from this object along
// its forward direction, at most `distance` long, looks for an object tagged
// "Item"; the use cursor shows the item's title (or a weapon pick-up's weapon
// name), and the use key (keyboard play) or the on-screen use button (touch
// play) takes it.
#include "items/input_manager.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/handle.h"
#include "packages/inventory/inventory.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class UseObjects : public engine::Component {
public:
    // Fields, in scene order.
    float distance = 1.5f;
    engine::Ref<engine::GameObject> use;
    engine::Ref<engine::GameObject> useCursor; // "UseCursor", found at start-up
    engine::Ref<engine::Text> useText;
    engine::Ref<InputManager> input;
    engine::Ref<engine::Inventory> inventory;
    // The on-screen use button: set in the scene, else found at start-up by
    // the name "UseButton" in touch play. Shown only in touch play.
    engine::Ref<engine::Button> useButton;

    void on_start() override;
    void on_frame() override;

    // The tagged object the cursor is on in this frame, or null (unlike
    // `use`, kept while the touch button is bound and dropped when nothing
    // is in reach).
    engine::GameObject* looked_at() const { return looked_at_.get(); }

private:
    void nothing_to_use();
    engine::Ref<engine::GameObject> looked_at_;
};
