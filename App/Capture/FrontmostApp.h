#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperline {

// The application that owns the active window.
struct FrontmostApp {
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;
    // The name to show for it.
    std::optional<std::string> name;
    // The other ids it is known by (what older settings may hold for it).
    std::vector<std::string> otherIDs{};
    // Its desktop file says it is a web browser.
    bool webBrowser = false;
    // Its process was started for private browsing only.
    bool startedPrivate = false;
    // An installed desktop file says what it is.
    bool desktopFileKnown = false;
    // Its process runs this program: this instance or another.
    bool runsThisProgram = false;

    bool operator==(const FrontmostApp&) const = default;
};

} // namespace vesperline
