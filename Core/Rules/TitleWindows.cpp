/*
 * Flags the windows that may show other windows' titles. A first pass collects the programs that
 * show a non-ordinary window, and a second pass decides each window in input order.
 */
#include "Rules/TitleWindows.h"

#include <set>

namespace ostrel::TitleWindows {

std::vector<bool> showsTitles(const std::vector<Window>& windows, const Programs& programs) {
    std::set<std::uint64_t> showingPrograms;
    if (programs.windowManager) {
        showingPrograms.insert(*programs.windowManager);
    }
    for (const Window& window : windows) {
        if (window.kind != Kind::ordinary) {
            showingPrograms.insert(window.program);
        }
    }
    std::vector<bool> shows;
    shows.reserve(windows.size());
    for (const Window& window : windows) {
        // When the active program is unknown, no program equals it, so every pop-up counts.
        const bool popupMayListWindows =
            showingPrograms.count(window.program) > 0 || programs.active != window.program;
        shows.push_back(window.kind != Kind::ordinary ||
                        (programs.windowManager && window.program == *programs.windowManager) ||
                        (window.popup && popupMayListWindows));
    }
    return shows;
}

} // namespace ostrel::TitleWindows
