#include "Rules/PictureTiles.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// A 40 x 20 picture (tiles of 16: three columns, the last 8 wide; two rows, the last 4 high) whose row
// padding is filled with `padding`.
BGRAImage picture(std::uint8_t padding = 0) {
    BGRAImage image(40, 20, 40 * 4 + 12);
    std::fill(image.pixels.begin(), image.pixels.end(), padding);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width * 4; ++x) {
            image.row(y)[x] = static_cast<std::uint8_t>(x + y);
        }
    }
    return image;
}

BGRAImage withPixel(int x, int y) {
    BGRAImage image = picture();
    image.row(y)[x * 4 + 1] ^= 0xFF;
    return image;
}

TEST(PictureTiles, ChangedShareCountsTheAreaOfTheTilesThatDiffer) {
    const PictureTiles kept = PictureTiles::of(picture().view());
    const double area = 40.0 * 20.0;
    const struct {
        const char* name;
        BGRAImage image;
        double expected;
    } cases[] = {
        {"the same pixels", picture(), 0},
        {"other row padding only", picture(0xAB), 0},
        {"one pixel of a whole tile", withPixel(3, 3), 256 / area},
        {"the last pixel of a full row", withPixel(15, 15), 256 / area},
        {"one pixel of the cut-short corner tile", withPixel(39, 19), 8 * 4 / area},
        {"one pixel of the cut-short last column", withPixel(33, 0), 8 * 16 / area},
        {"another size", BGRAImage(40, 21), 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PictureTiles::of(c.image.view()).changedShare(kept), c.expected) << c.name;
    }
    EXPECT_DOUBLE_EQ(kept.changedShare(PictureTiles{}), 1) << "nothing to compare with";
    EXPECT_DOUBLE_EQ(PictureTiles{}.changedShare(PictureTiles{}), 1) << "no pixels";
}

} // namespace
} // namespace ostrel
