/*
 * Checks that TileMask marks whole tiles of a picture, measures how much of a rectangle lies on
 * unmarked tiles, and merges other masks into it; a mask of another size, or one made for no
 * picture, counts as fully marked.
 */
#include "Rules/TileMask.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// A 40 x 20 picture: tiles of 16, three columns (the last 8 wide) and two rows (the last 4 high).
TEST(TileMask, TheAreaOfARectangleOnTilesNotMarked) {
    TileMask mask(40, 20);
    mask.mark(Rect{20, 2, 4, 4}); // the middle tile of the first row
    const struct {
        const char* name;
        Rect rect;
        double area;
    } cases[] = {
        {"inside the marked tile", {17, 1, 10, 10}, 0},
        {"the marked tile and the one before", {10, 0, 10, 2}, 6 * 2},
        {"the cut-short corner tile", {32, 16, 8, 4}, 8 * 4},
        {"out of the picture but for its corner", {36, 18, 100, 100}, 4 * 2},
        {"wholly outside", {50, 0, 10, 10}, 0},
        {"empty", {5, 5, 0, 3}, 0},
    };
    // In the second case the rectangle runs from 10 to 20 across: 6 points lie on the unmarked
    // first tile and 4 on the marked one, which leaves 6 by 2.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(mask.areaOutside(c.rect), c.area) << c.name;
    }
    // One full tile of 256 points is marked out of 800, a share of 0.32.
    EXPECT_DOUBLE_EQ(mask.markedShare(), 16.0 * 16 / (40 * 20));
}

TEST(TileMask, MarksAddUpAndAMaskOfAnotherPictureMarksAll) {
    TileMask mask(40, 20);
    EXPECT_DOUBLE_EQ(mask.markedShare(), 0);
    TileMask corner(40, 20);
    corner.mark(Rect{39, 19, 1, 1});
    mask.add(corner);
    EXPECT_DOUBLE_EQ(mask.markedShare(), 8.0 * 4 / (40 * 20)) << "the corner tile is cut short";
    EXPECT_DOUBLE_EQ(mask.areaOutside({0, 0, 40, 20}), 40 * 20 - 8 * 4);

    TileMask row(40, 20);
    row.mark(Rect{0, 0, 40, 1});
    // The row's tiles hold 640 of the 800 points, well above half, so addBelow leaves the mask as
    // it was.
    EXPECT_FALSE(mask.addBelow(row, 0.5)) << "the first row is more than half";
    EXPECT_DOUBLE_EQ(mask.markedShare(), 8.0 * 4 / (40 * 20)) << "and is not added";
    EXPECT_TRUE(mask.addBelow(corner, 0.5));

    // Adding a mask made for 40 by 21 marks everything, so no area of the picture stays unmarked.
    mask.add(TileMask(40, 21));
    EXPECT_DOUBLE_EQ(mask.markedShare(), 1) << "a picture of another size";
    EXPECT_DOUBLE_EQ(mask.areaOutside({0, 0, 40, 20}), 0);
    EXPECT_FALSE(TileMask().fits(40, 20));
    EXPECT_DOUBLE_EQ(TileMask().markedShare(), 1) << "a mask of no picture";
}

} // namespace
} // namespace ostrel
