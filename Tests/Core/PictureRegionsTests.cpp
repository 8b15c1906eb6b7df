#include "Rules/PictureRegions.h"

#include <gtest/gtest.h>

namespace ostrel::PictureRegions {
namespace {

double area(const std::vector<Rect>& rects) {
    double total = 0;
    for (const Rect& rect : rects) {
        total += rect.width * rect.height;
    }
    return total;
}

TEST(PictureRegionsTest, WhatRecognitionMustNotReadOfAnArea) {
    const Rect window{0.1, 0.1, 0.5, 0.5};
    const struct {
        const char* name;
        std::vector<Rect> readable;
        double hidden; // area of what is left out
    } cases[] = {
        {"nothing readable: all of it", {}, 0.25},
        {"all of it readable: nothing", {window}, 0},
        {"a panel over its top edge", {{0.1, 0.15, 0.5, 0.45}}, 0.5 * 0.05},
        {"a switcher in its middle", {{0.1, 0.1, 0.5, 0.2}, {0.1, 0.4, 0.5, 0.2}}, 0.5 * 0.1},
        {"readable only elsewhere", {{0.7, 0.7, 0.2, 0.2}}, 0.25},
    };
    for (const auto& c : cases) {
        const std::vector<Rect> hidden = outside(window, c.readable);
        EXPECT_NEAR(area(hidden), c.hidden, 1e-12) << c.name;
        for (const Rect& piece : hidden) {
            EXPECT_TRUE(window.contains(piece)) << c.name;
            for (const Rect& readable : c.readable) {
                EXPECT_FALSE(piece.intersects(readable)) << c.name;
            }
        }
    }
}

TEST(PictureRegionsTest, TooManyPiecesHideTheWholeArea) {
    // A readable comb of 300 thin teeth.
    std::vector<Rect> teeth;
    for (int i = 0; i < 300; ++i) {
        teeth.push_back({i / 300.0, 0, 0.5 / 300.0, 1});
    }
    EXPECT_EQ(outside({0, 0, 1, 1}, teeth), (std::vector<Rect>{{0, 0, 1, 1}}));
}

TEST(PictureRegionsTest, BlanksTakeAPieceOfWhatShows) {
    const std::vector<Rect> shown{{0.2, 0.2, 0.4, 0.4}};
    const struct {
        const char* name;
        std::vector<Rect> blanks;
        bool takes;
    } cases[] = {
        {"no blanks", {}, false},
        {"a blank beside it", {{0.7, 0.2, 0.2, 0.2}}, false},
        {"a sliver along its edge", {{0.0, 0.0, 0.202, 1.0}}, false},
        {"the window behind it blanked whole", {{0.1, 0.1, 0.3, 0.3}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(takesPart(shown, c.blanks, 0.01, 0.01), c.takes) << c.name;
    }
}

TEST(PictureRegionsTest, PixelsAsFractionsOfThePicture) {
    EXPECT_EQ(relative({{100, 50, 200, 100}}, 1000, 500), (std::vector<Rect>{{0.1, 0.1, 0.2, 0.2}}));
    EXPECT_TRUE(relative({{100, 50, 200, 100}}, 0, 500).empty());
}

} // namespace
} // namespace ostrel::PictureRegions
