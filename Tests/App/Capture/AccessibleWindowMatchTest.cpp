#include "Capture/AccessibleWindowMatch.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using ostrel::Rect;
using ostrel::ScreenWindow;

const Rect place{10, 10, 945, 1060};
const Rect elsewhere{300, 200, 945, 1060};

ScreenWindow listed(std::uint32_t id, Rect frame, std::optional<std::string> title) {
    return {id, 42, frame, std::move(title)};
}

AXWindow accessible(std::string path, std::optional<Rect> frame, std::optional<std::string> title) {
    return {{":1.5", std::move(path)}, std::move(title), frame};
}

TEST(AccessibleWindowMatchTest, TitlesAgreeWhenEqualOrWhenTheAccessibleNameAddsAWord) {
    const struct {
        std::optional<std::string> listed, accessible;
        bool agree;
    } cases[] = {
        {"Mail - Chromium", "Mail - Chromium", true},
        {"Mail - Chromium", "Mail - Chromium (Incognito)", true},
        {"Mail - Chromium", "Mail - Chromium2", false}, // not after a space: another title
        {"Mail - Chromium (Incognito)", "Mail - Chromium", false},
        {"Mail", "Inbox", false},
        {std::nullopt, "", true},
        {std::nullopt, "Mail", false}, // no title is no prefix of anything
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccessibleWindowMatch::titlesAgree(c.listed, c.accessible), c.agree)
            << c.listed.value_or("(none)") << " / " << c.accessible.value_or("(none)");
    }
}

TEST(AccessibleWindowMatchTest, PairsOnlyWindowsThatAreEachOthersOnlyCounterpart) {
    using Matches = std::map<std::uint32_t, std::size_t>;
    const struct {
        const char* name;
        std::vector<ScreenWindow> listed; // front to back
        std::vector<AXWindow> accessible;
        Matches expected;
    } cases[] = {
        {"one window",
         {listed(1, place, "A - Chromium")},
         {accessible("/1", place, "A - Chromium")},
         {{1, 0}}},
        {"frames within a point agree",
         {listed(1, place, "A")},
         {accessible("/1", Rect{11, 9, 946, 1059}, "A")},
         {{1, 0}}},
        {"two points off: no match",
         {listed(1, place, "A")},
         {accessible("/1", Rect{12, 10, 945, 1060}, "A")},
         {}},
        {"no accessible frame: no match", {listed(1, place, "A")}, {accessible("/1", std::nullopt, "A")}, {}},
        {"same place, told apart by title",
         {listed(1, place, "B - Chromium"), listed(2, place, "A - Chromium")},
         {accessible("/1", place, "A - Chromium"), accessible("/2", place, "B - Chromium (Incognito)")},
         {{1, 1}, {2, 0}}},
        {"same place, the private window missing from the tree: only the other is paired",
         {listed(1, place, "New Incognito Tab - Chromium"), listed(2, place, "A - Chromium")},
         {accessible("/1", place, "A - Chromium")},
         {{2, 0}}},
        {"same place and title: neither is paired",
         {listed(1, place, "New Tab - Chromium"), listed(2, place, "New Tab - Chromium")},
         {accessible("/1", place, "New Tab - Chromium"),
          accessible("/2", place, "New Tab - Chromium (Incognito)")},
         {}},
        {"a title both suffixed names start with: not paired",
         {listed(1, place, "A - Chromium")},
         {accessible("/1", place, "A - Chromium (Incognito)"),
          accessible("/2", place, "A - Chromium (Guest)")},
         {}},
        {"apart on screen with one title: the place tells",
         {listed(1, place, "New Tab"), listed(2, elsewhere, "New Tab")},
         {accessible("/1", elsewhere, "New Tab"), accessible("/2", place, "New Tab")},
         {{1, 1}, {2, 0}}},
        {"a window seen in both lists counts once",
         {listed(1, place, "A"), listed(1, place, "A")},
         {accessible("/1", place, "A")},
         {{1, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccessibleWindowMatch::match(c.listed, c.accessible, 1.0), c.expected) << c.name;
    }
}

} // namespace
} // namespace vesperline
