#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// What is known of one window when it is judged: who shows it and what it shows. Unknown parts stay
// absent, and an absent fact never lets a window be stored that a known one would hide.
struct WindowFacts {
    std::optional<std::string> appID;
    // The other ids its application is known by (what the settings may hold for it).
    std::vector<std::string> otherIDs{};
    // It holds, or has held, a password field.
    bool secure = false;
    // Its application may show private windows: a web browser by its desktop file, the built-in list,
    // or a web document seen in one of its windows.
    bool browser = false;
    // For a browser: how its family marks a private window is known, so an unmarked window is an
    // ordinary one.
    bool markerKnown = true;
    std::optional<std::string> title{};
    // The address of the page it shows.
    std::optional<std::string> url{};
    // Whether it is marked private; absent when that could not be read.
    std::optional<bool> privateMarker{};

    bool operator==(const WindowFacts&) const = default;
};

} // namespace ostrel
