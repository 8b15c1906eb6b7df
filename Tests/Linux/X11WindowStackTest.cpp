/*
 * Tests the geometry behind blanking windows on X11, with no display involved. visibleParts takes
 * a bottom-to-top stack and a predicate and, for each matching window, returns what the monitor
 * shows of it once the covering regions of all windows above are taken away, topmost first.
 * activeWindowPart returns the part of the active window's client area that no window above lies
 * over, clipped to an area. coveringRegion works out from X11CoveringFacts how much of a window
 * hides what lies below it.
 */
#include "Platform/Linux/X11WindowStack.h"
#include "Platform/Linux/X11Covering.h"

#include <gtest/gtest.h>

namespace vesperline::platform {
namespace {

using ostrel::Rect;

// The window the predicate picks out for blanking.
constexpr xcb_window_t vault = 7;
const Rect monitor{0, 0, 1000, 800};

// The id doubles as client window and pid. An opaque window covers its whole frame; a translucent
// one covers nothing, so it hides no window below it.
X11StackedWindow window(xcb_window_t id, Rect frame, bool opaque = true) {
    X11StackedWindow stacked;
    stacked.window = id;
    stacked.client = id;
    stacked.frame = frame;
    stacked.pid = static_cast<std::int32_t>(id);
    if (opaque) {
        stacked.covering = QRegion(frame.x, frame.y, frame.width, frame.height);
    }
    return stacked;
}

// Joins the rectangles into one region.
QRegion region(std::initializer_list<QRect> rects) {
    QRegion result;
    for (const QRect& rect : rects) {
        result += rect;
    }
    return result;
}

TEST(X11WindowStackTest, WhatShowsOfAWindowToBlank) {
    struct Case {
        const char* name;
        std::vector<X11StackedWindow> stack; // bottom to top
        QRegion shown;                       // empty: left out
    };
    const X11StackedWindow blanked = window(vault, {100, 100, 400, 300});
    // The window above starts at x 300: the vault shows left of it, and nothing of it is blanked.
    const QRegion leftOfTheWindowAbove = region({{100, 100, 200, 300}});
    // Partly off the monitor, for example: the frame at 800,700 sized 400x300, clipped to
    // 1000x800, leaves 200x100.
    const Case cases[] = {
        {"alone", {blanked}, region({{100, 100, 400, 300}})},
        {"partly off the monitor", {window(vault, {800, 700, 400, 300})}, region({{800, 700, 200, 100}})},
        {"a window below hides nothing",
         {window(1, {0, 0, 1000, 800}), blanked},
         region({{100, 100, 400, 300}})},
        {"the opaque window in front stays whole",
         {blanked, window(2, {300, 100, 400, 300})},
         leftOfTheWindowAbove},
        {"a window in front reaching to the edge of the vault",
         {blanked, window(2, {300, 50, 400, 400})},
         leftOfTheWindowAbove},
        {"a translucent window above hides nothing",
         {blanked, window(2, {300, 100, 400, 300}, false)},
         region({{100, 100, 400, 300}})},
        {"covered whole", {blanked, window(2, {100, 100, 400, 300})}, QRegion()},
        {"only what a window above covers hides the vault (a rounded corner shows it)",
         {blanked,
          [] {
              X11StackedWindow rounded = window(2, {300, 100, 400, 300});
              // The window above lacks a 4x4 corner in its covering, so that corner of the vault
              // stays visible and is blanked.
              rounded.covering = QRegion(300, 100, 400, 300).subtracted(QRegion(300, 100, 4, 4));
              return rounded;
          }()},
         region({{100, 100, 200, 300}, {300, 100, 4, 4}})},
        {"a small window in front keeps its few pixels",
         {blanked, window(2, {200, 200, 30, 30})},
         QRegion(100, 100, 400, 300).subtracted(QRegion(200, 200, 30, 30))},
        {"off the monitor", {window(vault, {1200, 100, 400, 300})}, QRegion()},
    };
    for (const Case& c : cases) {
        const auto parts = visibleParts(
            c.stack, [](const X11StackedWindow& w) { return w.window == vault; }, monitor);
        // An empty expectation means no part at all, not a part with an empty region.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(parts.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(parts.size(), 1u) << c.name;
        EXPECT_EQ(parts[0].window, vault) << c.name;
        EXPECT_EQ(parts[0].region, c.shown) << c.name;
    }
}

TEST(X11WindowStackTest, EachWindowToBlankIsHiddenOnlyByTheWindowsAboveIt) {
    // The lower vault window lies partly under the upper one; both are blanked, the upper whole.
    const std::vector<X11StackedWindow> stack = {window(vault, {100, 100, 400, 300}),
                                                 window(8, {300, 100, 400, 300})};
    // Both windows match: the upper shows whole, and the lower loses x 300 to 500 to it, leaving
    // 200 px.
    const auto parts = visibleParts(
        stack, [](const X11StackedWindow&) { return true; }, monitor);
    ASSERT_EQ(parts.size(), 2u);
    // Parts come topmost first.
    EXPECT_EQ(parts[0].window, 8u) << "top window first";
    EXPECT_EQ(parts[0].region, region({{300, 100, 400, 300}}));
    EXPECT_EQ(parts[1].region, region({{100, 100, 200, 300}}));
    EXPECT_EQ(parts[0].region + parts[1].region, region({{100, 100, 600, 300}})) << "nothing left unblanked";
}

TEST(X11WindowStackTest, WhatShowsOfTheActiveWindowItself) {
    X11StackedWindow active = window(vault, {100, 100, 400, 300});
    active.active = true;
    const X11StackedWindow below = window(1, {0, 0, 1000, 800});
    const X11StackedWindow panel = window(2, {0, 350, 1000, 100});
    // A see-through switcher above it: its pixels are not the window's either.
    const X11StackedWindow switcher = window(3, {200, 150, 50, 50}, false);
    // The panel starts at y 350, leaving 250 of the 300 px. The translucent switcher is still
    // taken out, unlike in visibleParts, because its pixels are not the window's.
    EXPECT_EQ(activeWindowPart({below, active, panel, switcher}, monitor),
              QRegion(100, 100, 400, 250).subtracted(QRegion(200, 150, 50, 50)));
    // An area 300 px wide clips the window at x 300, leaving 200 of its 400 px.
    EXPECT_EQ(activeWindowPart({active}, {0, 0, 300, 800}), QRegion(100, 100, 200, 300)) << "within the area";
    EXPECT_TRUE(activeWindowPart({below, panel}, monitor).isEmpty()) << "no active window";

    // Framed by the window manager: its title bar and borders are not the window's own text.
    active.clientArea = ostrel::Rect{104, 124, 392, 272};
    // The client area replaces the frame: from y 124 to the panel at 350 leaves 226 px.
    EXPECT_EQ(activeWindowPart({below, active, panel}, monitor), QRegion(104, 124, 392, 226));
}

TEST(X11WindowStackTest, WhatAWindowCovers) {
    const QRect frame(100, 100, 400, 300);
    // Every case starts from the same frame and client, and then applies its own change.
    const auto facts = [&](auto change) {
        X11CoveringFacts result;
        result.frame = frame;
        result.client = QRect(110, 130, 380, 260); // inside the window manager's decorations
        change(result);
        return result;
    };
    const QRegion client(110, 130, 380, 260);
    const QRegion decorations = QRegion(frame).subtracted(client);
    const struct {
        const char* name;
        X11CoveringFacts facts;
        QRegion covered;
    } cases[] = {
        {"an opaque window: all of it", facts([](X11CoveringFacts&) {}), QRegion(frame)},
        {"a 32-bit visual: nothing", facts([](X11CoveringFacts& f) { f.alphaVisual = true; }), QRegion()},
        {"an opacity below full: nothing", facts([](X11CoveringFacts& f) { f.belowFullOpacity = true; }),
         QRegion()},
        {"under a compositor: nothing", facts([](X11CoveringFacts& f) { f.compositing = true; }), QRegion()},
        {"a 32-bit visual that declares an opaque region: that region of its own window, in its shape",
         facts([](X11CoveringFacts& f) {
             f.alphaVisual = true;
             f.clientShadow = std::array<std::uint32_t, 4>{10, 10, 10, 10};
             f.clientShape = QRegion(110, 130, 380, 260).subtracted(QRegion(120, 140, 5, 5));
             f.declaredOpaque = QRegion(100, 100, 400, 300);
         }),
         QRegion(120, 140, 360, 240).subtracted(QRegion(120, 140, 5, 5))},
        {"a declared region reaching into the decorations counts only within its window",
         facts([](X11CoveringFacts& f) {
             f.alphaVisual = true;
             f.declaredOpaque = QRegion(100, 100, 200, 100);
         }),
         QRegion(110, 130, 190, 70)},
        {"a declared region under a compositor: nothing", facts([](X11CoveringFacts& f) {
             f.alphaVisual = true;
             f.compositing = true;
             f.declaredOpaque = QRegion(110, 130, 380, 260);
         }),
         QRegion()},
        {"a toolkit's shadow: only the area inside it", facts([](X11CoveringFacts& f) {
             f.clientShadow = std::array<std::uint32_t, 4>{10, 20, 0, 30};
         }),
         decorations + QRegion(120, 130, 350, 230)},
        {"a shadow wider than the window: only the decorations", facts([](X11CoveringFacts& f) {
             f.clientShadow = std::array<std::uint32_t, 4>{200, 200, 0, 0};
         }),
         decorations},
        {"a rounded application window: its shape only", facts([](X11CoveringFacts& f) {
             f.clientShape = QRegion(110, 130, 380, 260).subtracted(QRegion(110, 130, 5, 5));
         }),
         QRegion(frame).subtracted(QRegion(110, 130, 5, 5))},
        {"a shaped frame: its shape only", facts([](X11CoveringFacts& f) {
             f.frameShape = QRegion(100, 100, 400, 300).subtracted(QRegion(100, 100, 8, 8));
         }),
         QRegion(frame).subtracted(QRegion(100, 100, 8, 8))},
        {"no application window known: the frame stands for it", facts([](X11CoveringFacts& f) {
             f.client.reset();
             f.clientShadow = std::array<std::uint32_t, 4>{10, 10, 10, 10};
         }),
         QRegion(110, 110, 380, 280)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coveringRegion(c.facts), c.covered) << c.name;
    }
}

} // namespace
} // namespace vesperline::platform
