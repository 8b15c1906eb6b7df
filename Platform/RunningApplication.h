#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperline::platform {

// A running application as the desktop knows it.
struct RunningApplication {
    std::int32_t pid = 0;
    // The application id: the desktop-file id when known, else the window class, else the name of
    // the executable.
    std::optional<std::string> bundleID;
    // The name to show for it.
    std::optional<std::string> name;
    // The other ids its window and process offer (a GTK application id, the window class in its own
    // letter case, the executable's name): what older settings may hold for the same application.
    std::vector<std::string> otherIDs{};
    // `bundleID` is an installed desktop file's id: a later look would give the same.
    bool desktopFileKnown = false;
    // Its desktop file says it is a web browser.
    bool webBrowser = false;
    // Its process was started for private browsing only: every window of it is private.
    bool startedPrivate = false;
    // Its process runs the same program as the asking one: this one, or another instance of it.
    bool runsThisProgram = false;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace vesperline::platform
