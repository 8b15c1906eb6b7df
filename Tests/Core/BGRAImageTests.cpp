#include "Support/BGRAImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ostrel {
namespace {

// A picture made without pixels is blank, its row padding too: a blank screen, a blanked window and
// the border of a scaled picture are drawn from one. Only a picture made to be filled is left unset,
// in the same shape.
TEST(BGRAImage, IsClearedUnlessMadeToBeFilled) {
    const struct {
        int width, height;
        std::size_t stride;
        std::size_t bytesPerRow;
    } shapes[] = {{3, 2, 0, 12}, {3, 2, 16, 16}, {1920, 1080, 0, 7680}};
    for (const auto& shape : shapes) {
        // Memory given back by a picture written whole is what the next one is likely to get.
        BGRAImage::toBeFilled(shape.width, shape.height, shape.stride)
            .pixels.assign(shape.bytesPerRow * shape.height, 0xAB);
        const BGRAImage cleared(shape.width, shape.height, shape.stride);
        EXPECT_EQ(cleared.bytesPerRow, shape.bytesPerRow);
        EXPECT_EQ(cleared.pixels.size(), shape.bytesPerRow * shape.height);
        EXPECT_TRUE(
            std::all_of(cleared.pixels.begin(), cleared.pixels.end(), [](std::uint8_t b) { return b == 0; }))
            << shape.width << "x" << shape.height;

        BGRAImage filled = BGRAImage::toBeFilled(shape.width, shape.height, shape.stride);
        EXPECT_EQ(filled.bytesPerRow, shape.bytesPerRow);
        EXPECT_EQ(filled.pixels.size(), shape.bytesPerRow * shape.height);
        std::fill(filled.pixels.begin(), filled.pixels.end(), 0x7F);
        EXPECT_EQ(filled.view().row(shape.height - 1)[shape.bytesPerRow - 1], 0x7F);
    }
}

// A display server's pixels, whose fourth byte may be anything, come out opaque with their colours,
// whether or not their count fills the copy's runs.
TEST(BGRAImage, OpaqueCopyKeepsColoursAndFillsTheFourthByte) {
    const struct { int width, height; } shapes[] = {{1, 1}, {5, 3}, {4, 4}, {17, 2}, {33, 1}};
    for (const auto& shape : shapes) {
        const std::size_t count = static_cast<std::size_t>(shape.width) * shape.height;
        std::vector<std::uint8_t> source(count * 4);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        const BGRAImage copy = BGRAImage::opaqueCopy(source.data(), shape.width, shape.height);
        ASSERT_EQ(copy.width, shape.width);
        ASSERT_EQ(copy.height, shape.height);
        ASSERT_EQ(copy.pixels.size(), source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            ASSERT_EQ(copy.pixels[i], i % 4 == 3 ? 0xFF : source[i])
                << shape.width << "x" << shape.height << " byte " << i;
        }
    }
}

// A patch put into a picture (rows padded or not) changes its own pixels and no other.
TEST(BGRAImage, PutOpaqueWritesOnlyItsRectangle) {
    const std::vector<std::uint8_t> patch = {1,  2,  3,  0, 4,  5,  6,  9, 7,  8,  9,  0,
                                             10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0};
    for (const std::size_t stride : {std::size_t(0), std::size_t(32)}) {
        BGRAImage picture(6, 4, stride);
        picture.putOpaque(patch.data(), 2, 1, 3, 2);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const std::uint8_t* pixel = picture.row(y) + 4 * x;
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                const std::size_t from = inside ? static_cast<std::size_t>(((y - 1) * 3 + (x - 2)) * 4) : 0;
                for (int byte = 0; byte < 4; ++byte) {
                    const std::uint8_t expected = !inside ? 0 : byte == 3 ? 0xFF : patch[from + byte];
                    ASSERT_EQ(pixel[byte], expected) << "stride " << stride << " at " << x << "," << y;
                }
            }
        }
    }
}

// A screen's worth read again over the picture it was before is written only where it changed: squares
// of the picture's grid, cut to the part read, told row of squares by row.
TEST(BGRAImage, PutOpaqueChangesWritesAndTellsOnlyTheSquaresThatChanged) {
    constexpr int width = 40, height = 20, tile = 8;
    // The part read: (3, 2) to (33, 17), which begins and ends inside squares.
    constexpr int left = 3, top = 2, partWidth = 30, partHeight = 15;
    const auto colour = [](int x, int y) { return static_cast<std::uint8_t>(x * 5 + y * 11); };
    BGRAImage before(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::fill_n(before.row(y) + 4 * x, 3, colour(x, y));
            before.row(y)[4 * x + 3] = 0xFF;
        }
    }
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> changed; // pixels, in the picture
        bool fourthByteOnly;
        std::vector<Rect> written;
    } cases[] = {
        {"nothing changed", {}, false, {}},
        {"only the fourth byte", {{5, 3}, {20, 10}}, true, {}},
        {"one pixel", {{5, 3}}, false, {{3, 2, 5, 6}}},
        {"neighbouring squares in one run", {{10, 3}, {17, 7}}, false, {{8, 2, 16, 6}}},
        {"squares apart, rows of squares apart",
         {{5, 3}, {30, 3}, {32, 16}},
         false,
         {{3, 2, 5, 6}, {24, 2, 8, 6}, {32, 16, 1, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> source(static_cast<std::size_t>(partWidth) * partHeight * 4);
        for (int y = 0; y < partHeight; ++y) {
            for (int x = 0; x < partWidth; ++x) {
                std::uint8_t* pixel = source.data() + (static_cast<std::size_t>(y) * partWidth + x) * 4;
                std::fill_n(pixel, 3, colour(left + x, top + y));
                pixel[3] = 0; // as a display server hands them
            }
        }
        BGRAImage expected = before;
        for (const auto& [x, y] : c.changed) {
            std::uint8_t* pixel =
                source.data() + (static_cast<std::size_t>(y - top) * partWidth + (x - left)) * 4;
            (c.fourthByteOnly ? pixel[3] : pixel[1]) ^= 0x5A;
            expected.row(y)[4 * x + 1] = pixel[1];
        }
        BGRAImage picture = before;
        EXPECT_EQ(picture.putOpaqueChanges(source.data(), left, top, partWidth, partHeight, tile), c.written)
            << c.name;
        EXPECT_EQ(picture.pixels, expected.pixels) << c.name;
    }
}

} // namespace
} // namespace ostrel
