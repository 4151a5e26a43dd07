#pragma once
// DeductionMoney: the shop's purchases. A buy button passes only its price;
// the shop panel open at the last frame decides what that price buys (see
// menu/shop_prices.h), and nothing is spent unless "score" covers the whole
// price. It also adds free coins and supplies (the daily chests call these
// through `instance`) and asks the ad service for rewarded videos. A video's
// completion grants nothing: rewards come from grant operations bound to the
// same button.
#include "menu/shop_prices.h"
#include "platform/core/game_object.h"

class DeductionMoney : public engine::Component {
public:
    // Fields, in scene order.
    int Grenade = 0; // grenade count after the last GiveGrenade
    bool isGrenade = false;
    bool isHealth = false;
    bool isGunPanel = false;
    bool isBulletPanel = false;
    engine::Ref<engine::GameObject> GrenadesPanel;
    engine::Ref<engine::GameObject> HealthPanel;
    engine::Ref<engine::GameObject> GunPanel;
    engine::Ref<engine::GameObject> BulletsPanel;
    int coin = 0; // working copy of the balance inside DeductCoin

    // The purchase component of the loaded menu (the newest one started).
    static engine::Ref<DeductionMoney> instance;

    void on_start() override;
    void on_frame() override;

    void DeductCoin(int value);
    void GiveCoin(int coin);
    void TransferHealth(int value);
    void GiveGrenade(int value2);
    void GiveBullets(int value);
    void WatchAddforCoin();
    void WatchAddforHealth();
    void WatchAddforGrendae();
    void WatchAddforBullets();
    void RewardedVide();
    void VideoComplete(bool completed);

    // The panel the flags name (none when no flag is set).
    menu::ShopPanel open_panel() const;

private:
    void add_to(std::string_view key, int amount);
};
