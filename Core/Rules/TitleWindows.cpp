#include "Rules/TitleWindows.h"

#include <set>

namespace ostrel::TitleWindows {

std::vector<bool> showsTitles(const std::vector<Window>& windows,
                              std::optional<std::uint64_t> windowManager) {
    std::set<std::uint64_t> showingPrograms;
    if (windowManager) {
        showingPrograms.insert(*windowManager);
    }
    for (const Window& window : windows) {
        if (window.kind != Kind::ordinary) {
            showingPrograms.insert(window.program);
        }
    }
    std::vector<bool> shows;
    shows.reserve(windows.size());
    for (const Window& window : windows) {
        shows.push_back(window.kind != Kind::ordinary ||
                        (windowManager && window.program == *windowManager) ||
                        (window.popup && showingPrograms.count(window.program) > 0));
    }
    return shows;
}

} // namespace ostrel::TitleWindows
