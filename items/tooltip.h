#pragma once
// Tooltip: the item tooltip panel; shows an item's title and description.
#include "items/item.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/ui/text.h"

class Tooltip : public engine::Component {
public:
    engine::Ref<engine::Text> tooltip; // the first text on the panel or below, at start-up

    void on_start() override;
    // "title\ndescription\n", and the panel is shown.
    void GenerateContent(const Item& item);
};
