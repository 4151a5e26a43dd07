#pragma once
// old_pistol: the pistol, the rifle's twin (see firearm.h) with one
// attachment mount `Equipment_holder` for its red dot and its three lamps
// and lasers, three suppressors, its own reload times and a pose table that
// knows an empty magazine.
//
// Weapon state values of "old_pistol": 0 / 1 idle (with rounds / empty),
// 5 / 6 aiming, 3 / 4 walking, 8 / 9 walking aimed, 12 / 13 running,
// 2 hip fire, 7 aimed fire, 10 reload with rounds left, 11 reload empty,
// -1 put away.
#include "weapons/firearm.h"

class old_pistol : public firearm {
public:
    engine::Ref<engine::GameObject> Equipment_holder;

    void cam_equipment() override;
    void change_equipment() override;
    void turn_off_weapon() override;
    bool mount(std::string_view id, const std::function<void(std::string_view)>& drop) override;

protected:
    const char* state_parameter() const override { return "old_pistol"; }
    float bolt_fall() const override { return 0.15f; }
    bool setup_sets_state() const override { return false; }
    bool suppressed() const override { return suppressor_a_bool || suppressor_c_bool || suppressor_d_bool; }
    void reload_kind(bool empty, float& seconds, int& state) const override;
    firearm_rules::Pose pose(const firearm_rules::PoseInput& in) const override { return firearm_rules::pistol_pose(in); }
};
