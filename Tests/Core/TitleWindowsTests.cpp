#include "Rules/TitleWindows.h"

#include <gtest/gtest.h>

namespace ostrel::TitleWindows {
namespace {

constexpr std::uint64_t windowManager = 1;
constexpr std::uint64_t panel = 2;
constexpr std::uint64_t editor = 3;
constexpr std::uint64_t notifier = 4;

TEST(TitleWindowsTest, WindowsThatShowOtherWindowsTitles) {
    const struct {
        const char* name;
        std::vector<Window> windows;
        std::optional<std::uint64_t> manager;
        std::vector<bool> shows;
    } cases[] = {
        {"a panel", {{panel, Kind::dock, false}}, windowManager, {true}},
        {"a notification, managed or not",
         {{notifier, Kind::notification, false}, {notifier, Kind::notification, true}},
         windowManager,
         {true, true}},
        {"the window manager's switcher", {{windowManager, Kind::ordinary, true}}, windowManager, {true}},
        {"the window manager's task bar, which it manages itself without calling it a dock",
         {{windowManager, Kind::ordinary, false}},
         windowManager,
         {true}},
        {"a switcher when the window manager is not known",
         {{windowManager, Kind::ordinary, true}},
         std::nullopt,
         {false}},
        {"a panel's tooltip (before or after the panel in the list)",
         {{panel, Kind::ordinary, true}, {panel, Kind::dock, false}},
         windowManager,
         {true, true}},
        {"an application's menu and its window",
         {{editor, Kind::ordinary, true}, {editor, Kind::ordinary, false}},
         windowManager,
         {false, false}},
        {"an ordinary window of a program with a panel shows only what it shows itself",
         {{panel, Kind::dock, false}, {panel, Kind::ordinary, false}},
         windowManager,
         {true, false}},
        {"an application's menu beside a panel of another program",
         {{panel, Kind::dock, false}, {editor, Kind::ordinary, true}},
         windowManager,
         {true, false}},
        {"nothing on screen", {}, windowManager, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(showsTitles(c.windows, c.manager), c.shows) << c.name;
    }
}

} // namespace
} // namespace ostrel::TitleWindows
