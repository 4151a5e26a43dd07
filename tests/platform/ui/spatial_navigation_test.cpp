#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/ui/spatial_navigation.h"

namespace {

using namespace engine;

ScreenRect at(float x, float y, float w = 100.f, float h = 50.f) { return {{x, y}, {w, h}}; }

// A menu column, a row beside it, and a button far off in a corner.
//   0 Play  (0,300)   1 Shop (0,200)   2 Quit (0,100)
//   3 Tab A (300,300) 4 Tab B (450,300)
//   5 Corner (900,0)  6 Level with Play, slightly lower (300,280)
const std::vector<ScreenRect> menu = {at(0, 300), at(0, 200), at(0, 100), at(300, 300), at(450, 300),
                                      at(900, 0), at(600, 280)};

TEST(SpatialNavigation, NearestInTheDirectionPressed) {
    struct Case {
        std::size_t from;
        NavDirection d;
        std::optional<std::size_t> to;
        const char* why;
    };
    const Case cases[] = {
        {0, NavDirection::down, 1, "the next in the column, not one further"},
        {1, NavDirection::down, 2, "on down the column"},
        {2, NavDirection::down, 5, "anything lower counts, however far across"},
        {5, NavDirection::down, std::nullopt, "nothing below the lowest: the focus stays"},
        {1, NavDirection::up, 0, "up the column"},
        {0, NavDirection::up, std::nullopt, "nothing above the top"},
        {0, NavDirection::right, 3, "the row beside, overlapping across, beats a nearer-looking diagonal"},
        {3, NavDirection::right, 4, "along the row"},
        {4, NavDirection::right, 6, "overlapping across wins over the far corner"},
        {3, NavDirection::left, 0, "back to the column at the same height"},
        {1, NavDirection::right, 3, "nothing level: the least gap plus twice the offset"},
        {5, NavDirection::up, 6, "from the corner up: the nearest above"},
        {6, NavDirection::left, 4, "left of the lower one: the row, not the column"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest_in_direction(menu[c.from], menu, c.d), c.to) << c.why;
}

TEST(SpatialNavigation, TiesGoToTheSmallerOffsetThenTheEarlier) {
    // Two buttons the same gap above, one centred over the focus and one off to the side.
    const std::vector<ScreenRect> row = {at(60, 200), at(0, 200), at(0, 0)};
    EXPECT_EQ(nearest_in_direction(row[2], row, NavDirection::up), 1u);
    // Exactly alike: the first listed.
    const std::vector<ScreenRect> twins = {at(0, 200), at(0, 200), at(0, 0)};
    EXPECT_EQ(nearest_in_direction(twins[2], twins, NavDirection::up), 0u);
    // The focused rectangle itself (and any level with it) is never a target.
    EXPECT_EQ(nearest_in_direction(twins[0], twins, NavDirection::right), std::nullopt);
    EXPECT_EQ(nearest_in_direction(at(0, 0), {}, NavDirection::up), std::nullopt);
}

} // namespace
