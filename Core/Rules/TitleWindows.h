#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::TitleWindows {

// What a window is to the desktop, as far as showing other windows' titles goes.
enum class Kind {
    ordinary,
    // A panel or dock: task lists live in them.
    dock,
    notification,
};

struct Window {
    // The program that made it, as the display server tells programs apart.
    std::uint64_t program = 0;
    Kind kind = Kind::ordinary;
    // Drawn by its program beside the window manager, holding no window the manager manages: a
    // pop-up, menu, switcher or tooltip.
    bool popup = false;

    bool operator==(const Window&) const = default;
};

// Which of `windows` show other windows' titles, in the same order: panels and docks, notifications,
// every window of the window manager's program (`windowManager`: its switchers, window menus, and the
// task bar that some window managers draw and manage themselves without calling it a dock), and the
// pop-ups of any program that shows a panel or a notification (a panel's task list, its tooltips).
// Another program's ordinary windows show what it shows itself.
std::vector<bool> showsTitles(const std::vector<Window>& windows, std::optional<std::uint64_t> windowManager);

} // namespace ostrel::TitleWindows
