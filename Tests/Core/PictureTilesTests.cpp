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

BGRAImage withPixels(std::initializer_list<std::pair<int, int>> pixels) {
    BGRAImage image = picture();
    for (const auto& [x, y] : pixels) {
        image.row(y)[x * 4 + 1] ^= 0xFF;
    }
    return image;
}

TEST(PictureTiles, DifferingPartsCutTheGivenPartsToTheRunsOfTilesThatDiffer) {
    const BGRAImage before = picture();
    const Rect whole{0, 0, 40, 20};
    const struct {
        const char* name;
        BGRAImage now;
        std::vector<Rect> parts;
        std::vector<Rect> expected;
    } cases[] = {
        {"the same pixels", picture(0xAB), {whole}, {}},
        {"one pixel", withPixels({{3, 3}}), {whole}, {{0, 0, 16, 16}}},
        {"neighbouring tiles make one run", withPixels({{3, 3}, {20, 9}}), {whole}, {{0, 0, 32, 16}}},
        {"tiles apart make two", withPixels({{3, 3}, {39, 0}}), {whole}, {{0, 0, 16, 16}, {32, 0, 8, 16}}},
        {"each row of tiles on its own",
         withPixels({{3, 3}, {3, 19}}),
         {whole},
         {{0, 0, 16, 16}, {0, 16, 16, 4}}},
        {"a change outside the parts is not told", withPixels({{3, 3}}), {{16, 0, 24, 20}}, {}},
        {"cut to the part's whole pixels", withPixels({{3, 3}}), {{2.5, 1, 10, 5}}, {{2, 1, 11, 5}}},
        {"cut to the picture", withPixels({{39, 19}}), {{30, 10, 50, 50}}, {{32, 16, 8, 4}}},
        {"each part on its own",
         withPixels({{3, 3}}),
         {{0, 0, 8, 8}, {0, 0, 4, 4}},
         {{0, 0, 8, 8}, {0, 0, 4, 4}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureTiles::differingParts(c.now.view(), before.view(), c.parts), c.expected) << c.name;
    }
    const std::vector<Rect> told{{1, 2, 3, 4}};
    EXPECT_EQ(PictureTiles::differingParts(BGRAImage(40, 21).view(), before.view(), told), told)
        << "another size";
}

} // namespace
} // namespace ostrel
