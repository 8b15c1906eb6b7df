#pragma once

#include <cstdint>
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

    bool operator==(const DisplayFilter&) const = default;
};

} // namespace vesperline::platform
