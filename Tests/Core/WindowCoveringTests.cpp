/*
 * Checks covers, which tells how much of what lies below a window that window hides, given how it
 * is drawn and whether the desktop is composited. Under a compositor, or when less than full
 * opacity is asked for, nothing is hidden. With an alpha channel, only a declared opaque region
 * hides, or nothing without one. Otherwise the window's shape hides.
 */
#include "Rules/WindowCovering.h"

#include <gtest/gtest.h>

namespace ostrel::WindowCovering {
namespace {

TEST(WindowCoveringTest, WhatAWindowHidesOfWhatLiesBelowIt) {
    const Desktop plain{false};
    const Desktop composited{true};
    const Drawing opaque{};
    // By the case names, Drawing's three flags are an alpha channel, a request for less than full
    // opacity and a declared opaque region.
    const Drawing alpha{true, false, false};
    const Drawing alphaDeclared{true, false, true};
    const Drawing dimmed{false, true, false};
    const Drawing dimmedDeclared{false, true, true};
    const Drawing declared{false, false, true};
    const struct {
        const char* name;
        Drawing window;
        Desktop desktop;
        Extent covers;
    } cases[] = {
        {"an ordinary window on a plain desktop: its shape", opaque, plain, Extent::shape},
        {"an alpha channel and nothing declared: nothing", alpha, plain, Extent::nothing},
        {"an alpha channel with an opaque region (GTK 4): what it declares", alphaDeclared, plain,
         Extent::declaredOpaque},
        {"asking for less than full opacity: nothing", dimmed, plain, Extent::nothing},
        {"less than full opacity wins over a declared region", dimmedDeclared, plain, Extent::nothing},
        {"a window without alpha that declares a region: its shape", declared, plain, Extent::shape},
        {"under a compositor an ordinary window hides nothing", opaque, composited, Extent::nothing},
        {"under a compositor a declared region hides nothing", alphaDeclared, composited, Extent::nothing},
        {"under a compositor a region without alpha hides nothing", declared, composited, Extent::nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(covers(c.window, c.desktop), c.covers) << c.name;
    }
}

} // namespace
} // namespace ostrel::WindowCovering
