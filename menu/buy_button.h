#pragma once
// BuyButton: marks a shop pack button with what it sells. The purchase
// itself is made by DeductionMoney through the button's own bindings; this
// component only carries the item and the button's default caption, so it
// has no start-up work and ClickBuy does nothing.
#include <cstdint>
#include <string>

#include "platform/core/component.h"

class BuyButton : public engine::Component {
public:
    // Scene files give these by number, 0 to 12 in this order.
    enum class ItemType : std::int32_t {
        MedKit_2,
        MedKit_3,
        MedKit_4,
        Grenades_2,
        Grenades_3,
        Grenades_4,
        Bullets_200,
        Bullets_300,
        Bullets_400,
        twelveDolars_No_Ads_1Month,
        thirtyDolars_No_Ads_3Month,
        fiftyDolars_No_Ads_6Month,
        hunderedDolars_No_Ads_Forever,
    };

    // Fields, in scene order.
    ItemType itemtype = ItemType::MedKit_2;
    std::string DefaultText;

    void ClickBuy() {}
};
