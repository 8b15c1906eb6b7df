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
    // Its kind could not be read: it may be any of the others.
    unknown,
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

// The programs of the desktop that decide whose pop-ups may show titles; either may be unknown.
struct Programs {
    // The window manager's: its switchers and window menus list the windows it manages.
    std::optional<std::uint64_t> windowManager;
    // The active window's: its menus and tooltips show what the window itself shows.
    std::optional<std::uint64_t> active;
};

// Which of `windows` show other windows' titles, in the same order: panels and docks, notifications,
// windows whose kind is unknown, every window of the window manager's program (its switchers, window
// menus, and the task bar that some window managers draw and manage themselves without calling it a
// dock), the pop-ups of any program that shows a panel, a notification or a window of unknown kind (a
// panel's task list, its tooltips), and every pop-up of a program other than the active window's (a
// launcher's or menu's list of windows). The active program's own pop-ups and other programs'
// ordinary windows show what they show themselves.
std::vector<bool> showsTitles(const std::vector<Window>& windows, const Programs& programs);

} // namespace ostrel::TitleWindows
