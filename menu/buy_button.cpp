/*
 * Registers the pack's item, caption and empty click under their scene names.
 */
#include "menu/buy_button.h"

#include "platform/core/registry.h"

ENGINE_COMPONENT(BuyButton, "BuyButton") {
    t.field("itemtype", &BuyButton::itemtype);
    t.field("DefaultText", &BuyButton::DefaultText);
    t.operation("ClickBuy", &BuyButton::ClickBuy);
}
