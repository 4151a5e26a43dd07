#pragma once
// UseTooltip: shows the item tooltip for what the use cursor is on (an item's
// title and description, or a weapon pick-up's weapon name and description)
// and hides it when the cursor finds nothing. The text is written only when
// the thing looked at changes.
#include "items/tooltip.h"
#include "items/use_objects.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

class UseTooltip : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<UseObjects> view;
    engine::Ref<Tooltip> tooltip;

    void on_frame() override;

private:
    engine::Ref<engine::GameObject> shown_;
};
