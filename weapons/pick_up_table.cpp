/*
 * Holds the attachment rules of both guns as constant tables and applies them. A lookup returns
 * the row for an ID, and mount_on uses that row to clear displaced flags, report them to the
 * callback, set the new flag and refresh the gun. Flags are reached through pointers to members of
 * firearm, so one routine serves both guns.
 */
#include "weapons/pick_up_table.h"

#include <array>

namespace pick_up {
namespace {

using F = firearm;
// Each constant ties an ID to its flag once, so mounting and dropping use the same pair.
constexpr Attachment lamp_a{"lamp_a", &F::lamp_a_bool};
constexpr Attachment lamp_laser_a{"lamp_laser_a", &F::lamp_laser_a_bool};
constexpr Attachment lamp_laser_b{"lamp_laser_b", &F::lamp_laser_b_bool};
constexpr Attachment laser_a{"laser_a", &F::laser_a_bool};
constexpr Attachment red_dot_a{"red_dot_a", &F::red_dot_a_bool};
constexpr Attachment red_dot_b{"red_dot_b", &F::red_dot_b_bool};
constexpr Attachment red_dot_c{"red_dot_c", &F::red_dot_c_bool};
constexpr Attachment red_dot_d{"red_dot_d", &F::red_dot_d_bool};
constexpr Attachment red_dot_e{"red_dot_e", &F::red_dot_e_bool};
constexpr Attachment scope_a{"scope_a", &F::scope_a_bool};
constexpr Attachment scope_b{"scope_b", &F::scope_b_bool};
constexpr Attachment scope_c{"scope_c", &F::scope_c_bool};
constexpr Attachment suppressor_a{"suppressor_a", &F::suppressor_a_bool};
constexpr Attachment suppressor_c{"suppressor_c", &F::suppressor_c_bool};
constexpr Attachment suppressor_d{"suppressor_d", &F::suppressor_d_bool};

// The rifle's two under-barrel pairs: a member pushes off only its partner,
// so one of each pair can be mounted together.
constexpr std::array<Attachment, 1> off_lamp_laser_b{lamp_laser_b};
constexpr std::array<Attachment, 1> off_lamp_a{lamp_a};
constexpr std::array<Attachment, 1> off_lamp_laser_a{lamp_laser_a};
constexpr std::array<Attachment, 1> off_laser_a{laser_a};
// Shared by every sight row, so it includes the sight being mounted: picking up the one already on
// drops it and sets it again.
constexpr std::array<Attachment, 8> sights{red_dot_a, red_dot_b, red_dot_c, red_dot_d,
                                           red_dot_e, scope_a,   scope_b,   scope_c};
constexpr std::array<Attachment, 3> suppressors{suppressor_a, suppressor_c, suppressor_d};

// The rows' spans point into the arrays above, which have static storage and so outlive any use of
// a row.
constexpr Mount rifle[] = {
    {lamp_a, Holder::under_barrel, off_lamp_laser_b},
    {lamp_laser_b, Holder::under_barrel, off_lamp_a},
    {laser_a, Holder::under_barrel, off_lamp_laser_a},
    {lamp_laser_a, Holder::under_barrel, off_laser_a},
    {red_dot_a, Holder::sight_rail, sights},
    {red_dot_b, Holder::sight_rail, sights},
    {red_dot_c, Holder::sight_rail, sights},
    {red_dot_d, Holder::sight_rail, sights},
    {red_dot_e, Holder::sight_rail, sights},
    {scope_a, Holder::sight_rail, sights},
    {scope_b, Holder::sight_rail, sights},
    {scope_c, Holder::sight_rail, sights},
    {suppressor_a, Holder::none, suppressors},
    {suppressor_c, Holder::none, suppressors},
    {suppressor_d, Holder::none, suppressors},
};

// The pistol has one under-barrel group of three and one sight.
constexpr std::array<Attachment, 2> p_off_lamp_laser_b{laser_a, lamp_laser_a};
// Each of the three lists the other two, so mounting one clears whichever was on.
constexpr std::array<Attachment, 2> p_off_laser_a{lamp_laser_a, lamp_laser_b};
constexpr std::array<Attachment, 2> p_off_lamp_laser_a{laser_a, lamp_laser_b};
constexpr std::array<Attachment, 1> p_off_red_dot{red_dot_a};

// The holder value is none throughout, because the pistol's change_equipment decides by itself
// when to show its single holder.
constexpr Mount pistol[] = {
    {lamp_laser_b, Holder::none, p_off_lamp_laser_b},
    {laser_a, Holder::none, p_off_laser_a},
    {lamp_laser_a, Holder::none, p_off_lamp_laser_a},
    {red_dot_a, Holder::none, p_off_red_dot},
    {suppressor_a, Holder::none, suppressors},
    {suppressor_c, Holder::none, suppressors},
    {suppressor_d, Holder::none, suppressors},
};

// The table size is deduced, so a new row needs no change here. The first row with an equal ID
// wins, and IDs must therefore stay unique within a table.
template <std::size_t N>
const Mount* find(const Mount (&table)[N], std::string_view id) {
    for (const Mount& m : table)
        if (m.what.id == id) return &m;
    return nullptr;
}

} // namespace

const Mount* rifle_mount(std::string_view id) { return find(rifle, id); }
const Mount* pistol_mount(std::string_view id) { return find(pistol, id); }

// With red_dot_a on the rifle, mounting scope_b calls drop with "red_dot_a", clears its flag, sets
// scope_b_bool and refreshes the gun.
void mount_on(firearm& gun, const Mount& m, const std::function<void(std::string_view)>& drop) {
    for (const Attachment& off : m.displaces) {
        if (!(gun.*off.flag)) continue;
        // The callback runs while the flag is still set.
        drop(off.id);
        gun.*off.flag = false;
    }
    // Set after the loop because the displaced list may contain this same attachment, whose flag
    // the loop would otherwise clear.
    gun.*m.what.flag = true;
    // Comes last, since it shows the objects from the final flags.
    gun.change_equipment();
}

} // namespace pick_up
