#include "Rules/BrowserChrome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

using Windows = std::vector<ScreenWindow>;
using Blanks = std::optional<std::vector<Rect>>;

// A display of 1000 x 500 points at (1000, 0), right of the main one; blanks in its fractions.
const Rect display{1000, 0, 1000, 500};
Rect relative(double x, double y, double width, double height) {
    return {(x - 1000) / 1000, y / 500, width / 1000, height / 500};
}

// A browser window of 400 x 300 at (1100, 100) whose page lies below a tab strip and address bar 80
// points high; and an editor.
const ScreenWindow browser{7, 70, {1100, 100, 400, 300}, "Harbour"};
const ScreenWindow editor{8, 80, {1300, 50, 300, 200}, "Draft"};
const Rect page{1100, 180, 400, 220};

ScreenWindow coveredBy(ScreenWindow window, std::vector<Rect> covers) {
    window.coveringFrames = std::move(covers);
    return window;
}
ScreenWindow movedTo(ScreenWindow window, Rect frame) {
    window.frame = frame;
    return window;
}

TEST(BrowserChrome, LeavesOfEachBrowserWindowOnlyItsPage) {
    const struct {
        const char* name;
        std::optional<Windows> previous;
        Windows current;
        std::map<std::uint32_t, Rect> pages;
        Blanks expected;
    } cases[] = {
        {"no browser window: nothing", Windows{editor}, {editor}, {}, std::vector<Rect>{}},
        {"above its page",
         Windows{browser},
         {browser},
         {{7, page}},
         std::vector{relative(1100, 100, 400, 80)}},
        {"above and beside a page with its tabs in a side bar",
         Windows{browser},
         {browser},
         {{7, {1250, 180, 250, 220}}},
         std::vector{relative(1100, 100, 400, 80), relative(1100, 180, 150, 220)}},
        {"its page not known: all of it",
         Windows{browser},
         {browser},
         {},
         std::vector{relative(1100, 100, 400, 300)}},
        {"a page that cannot be measured is not known",
         Windows{browser},
         {browser},
         {{7, {1100, NAN, 400, 220}}},
         std::vector{relative(1100, 100, 400, 300)}},
        {"the page of another window is not its own",
         Windows{browser},
         {browser},
         {{8, page}},
         std::vector{relative(1100, 100, 400, 300)}},
        {"come since the list before the picture: all of it",
         Windows{editor},
         {editor, browser},
         {{7, page}},
         std::vector{relative(1100, 100, 400, 300)}},
        {"gone since: all of it where it was",
         Windows{browser},
         {},
         {{7, page}},
         std::vector{relative(1100, 100, 400, 300)}},
        {"moved since: no picture",
         Windows{browser},
         {movedTo(browser, {1150, 100, 400, 300})},
         {{7, page}},
         std::nullopt},
        {"resized since: no picture",
         Windows{browser},
         {movedTo(browser, {1100, 100, 400, 200})},
         {{7, page}},
         std::nullopt},
        {"no list before the picture: no picture", std::nullopt, {browser}, {{7, page}}, std::nullopt},
        {"on another display: nothing",
         Windows{movedTo(browser, {100, 100, 400, 300})},
         {movedTo(browser, {100, 100, 400, 300})},
         {},
         std::vector<Rect>{}},
        {"clipped to the display",
         Windows{movedTo(browser, {1800, 100, 400, 300})},
         {movedTo(browser, {1800, 100, 400, 300})},
         {{7, {1800, 180, 400, 220}}},
         std::vector{relative(1800, 100, 200, 80)}},
        {"a window that stood in front keeps its pixels",
         Windows{coveredBy(browser, {editor.frame})},
         {coveredBy(browser, {editor.frame})},
         {{7, page}},
         std::vector{relative(1100, 100, 200, 80)}},
        {"a window just raised in front does not",
         Windows{browser},
         {coveredBy(browser, {editor.frame})},
         {{7, page}},
         std::vector{relative(1100, 100, 400, 80)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserChrome::blanks(c.previous, c.current, {7}, c.pages, display, 0), c.expected)
            << c.name;
    }
}

TEST(BrowserChrome, TheBlankReachesThePaddingBeyondTheFrameAndUnderTheWindowsInFront) {
    const Windows windows{coveredBy(browser, {editor.frame}), editor};
    // Around the page, less the editor shrunk by the padding.
    EXPECT_EQ(BrowserChrome::blanks(windows, windows, {7}, {{7, page}}, display, 2.0),
              (std::vector{relative(1098, 98, 204, 82), relative(1098, 180, 2, 220),
                           relative(1500, 248, 2, 152), relative(1098, 400, 404, 2)}));
}

TEST(BrowserChrome, OnlyTheWindowsNamedAreBrowsers) {
    const Windows windows{browser, editor};
    EXPECT_EQ(BrowserChrome::blanks(windows, windows, {}, {}, display, 2.0), std::vector<Rect>{});
    EXPECT_EQ(BrowserChrome::blanks(windows, windows, {8}, {}, display, 2.0),
              std::vector{relative(1298, 48, 304, 204)});
}

TEST(BrowserChrome, RefusesBlanksThatCannotBeMeasured) {
    const Windows windows{browser};
    EXPECT_EQ(BrowserChrome::blanks(windows, windows, {7}, {}, {1000, 0, 0, 500}, 2.0), std::nullopt);
    EXPECT_EQ(BrowserChrome::blanks(windows, windows, {7}, {}, display, NAN), std::nullopt);
}

} // namespace
} // namespace ostrel
