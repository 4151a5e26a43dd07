#pragma once
// assault57: the rifle. Semi-automatic or automatic (`full_auto`), with two
// attachment mounts (sight rail, under-barrel), eight sights with their own
// aiming camera positions, four under-barrel attachments and four
// suppressors.
//
// Weapon state values of "assault57": 0 idle, 1 hip fire, 2 walking,
// 3 reload (empty), 4 aiming, 5 reload (rounds left), 6 aiming walking,
// 7 aimed fire, 8 running.
#include "weapons/firearm.h"

class assault57 : public firearm {
public:
    void cam_equipment() override;
    void change_equipment() override;
    void turn_off_weapon() override;
    bool mount(std::string_view id, const std::function<void(std::string_view)>& drop) override;

protected:
    const char* state_parameter() const override { return "assault57"; }
    float bolt_fall() const override { return 0.1f; }
    bool setup_sets_state() const override { return true; }
    bool suppressed() const override;
    void reload_kind(bool empty, float& seconds, int& state) const override;
    firearm_rules::Pose pose(const firearm_rules::PoseInput& in) const override { return firearm_rules::rifle_pose(in); }
};
