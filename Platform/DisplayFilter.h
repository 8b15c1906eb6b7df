#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace vesperline::platform {

// What a display stream leaves out of its pictures: the windows of these applications and of these
// processes, and these windows, are blanked before a picture leaves the platform layer.
struct DisplayFilter {
    // Application ids as `RunningApplication::bundleID` gives them.
    std::set<std::string> excludedApplications;
    std::set<std::int32_t> excludedProcesses;
    // Window ids as `WindowServerWindow::id` gives them.
    std::set<std::uint32_t> excludedWindows = {};
    // The windows whoever set the filter judged and lets through, by the same ids. When set, every
    // other window the server shows with a client of its own (a window manager's frame and what it
    // holds, or a top-level window that is no pop-up) is blanked too: a window nobody judged yet,
    // and one the window manager does not list at that instant (while it starts or is replaced).
    // Windows of the desktop itself (its background and icons) show nothing of another window.
    std::optional<std::set<std::uint32_t>> allowedWindows = std::nullopt;

    bool operator==(const DisplayFilter&) const = default;
};

} // namespace vesperline::platform
