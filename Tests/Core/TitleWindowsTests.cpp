/*
 * Checks showsTitles, which returns one flag per window, in list order, telling whether that
 * window may show other windows' titles. Each window gives its program, its kind and whether it is
 * a pop-up. Programs gives the window manager and the program in front, and either may be unknown.
 * In these cases docks, notifications, windows of unknown kind and the window manager's own
 * windows count. A pop-up counts unless it belongs to the program in front. A program that also
 * has a dock or a window of unknown kind has its pop-ups counted even when it is in front, but not
 * its ordinary windows.
 */
#include "Rules/TitleWindows.h"

#include <gtest/gtest.h>

namespace ostrel::TitleWindows {
namespace {

// These program numbers only need to differ from one another.
constexpr std::uint64_t windowManager = 1;
constexpr std::uint64_t panel = 2;
constexpr std::uint64_t editor = 3;
constexpr std::uint64_t notifier = 4;
constexpr std::uint64_t launcher = 5;

TEST(TitleWindowsTest, WindowsThatShowOtherWindowsTitles) {
    // The usual setting for the cases: a known window manager, with the editor in front.
    const Programs editorInFront{windowManager, editor};
    const struct {
        const char* name;
        std::vector<Window> windows;
        Programs programs;
        std::vector<bool> shows;
    } cases[] = {
        {"a panel", {{panel, Kind::dock, false}}, editorInFront, {true}},
        {"a notification, managed or not",
         {{notifier, Kind::notification, false}, {notifier, Kind::notification, true}},
         editorInFront,
         {true, true}},
        {"the window manager's switcher", {{windowManager, Kind::ordinary, true}}, editorInFront, {true}},
        {"the window manager's task bar, which it manages itself without calling it a dock",
         {{windowManager, Kind::ordinary, false}},
         editorInFront,
         {true}},
        {"a switcher when the window manager is not known: a pop-up of a program not in front",
         {{windowManager, Kind::ordinary, true}},
         {std::nullopt, editor},
         {true}},
        {"a panel's tooltip (before or after the panel in the list)",
         {{panel, Kind::ordinary, true}, {panel, Kind::dock, false}},
         editorInFront,
         {true, true}},
        {"the active program's menu and its window",
         {{editor, Kind::ordinary, true}, {editor, Kind::ordinary, false}},
         editorInFront,
         {false, false}},
        {"a launcher's list of windows: a pop-up of another program that is no panel",
         {{launcher, Kind::ordinary, true}, {editor, Kind::ordinary, false}},
         editorInFront,
         {true, false}},
        {"a launcher's own window in front: its pop-ups are its own, its window shows what it shows",
         {{launcher, Kind::ordinary, true}, {launcher, Kind::ordinary, false}},
         {windowManager, launcher},
         {false, false}},
        {"every pop-up while no window is active",
         {{editor, Kind::ordinary, true}, {editor, Kind::ordinary, false}},
         {windowManager, std::nullopt},
         {true, false}},
        {"a window of unknown kind, and the pop-ups of its program even in front",
         {{editor, Kind::unknown, false}, {editor, Kind::ordinary, true}, {editor, Kind::ordinary, false}},
         editorInFront,
         {true, true, false}},
        {"the active program's menu, when it also shows a panel",
         {{panel, Kind::dock, false}, {panel, Kind::ordinary, true}},
         {windowManager, panel},
         {true, true}},
        {"an ordinary window of a program with a panel shows only what it shows itself",
         {{panel, Kind::dock, false}, {panel, Kind::ordinary, false}},
         editorInFront,
         {true, false}},
        {"the active program's menu beside a panel of another program",
         {{panel, Kind::dock, false}, {editor, Kind::ordinary, true}},
         editorInFront,
         {true, false}},
        {"nothing on screen", {}, editorInFront, {}},
    };
    // The result is compared as a whole vector, so it must hold exactly one flag per window, and
    // none for an empty list.
    for (const auto& c : cases) {
        EXPECT_EQ(showsTitles(c.windows, c.programs), c.shows) << c.name;
    }
}

} // namespace
} // namespace ostrel::TitleWindows
