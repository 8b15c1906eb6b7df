#pragma once

#include <string>

namespace vesperline {

// A browser that was not recorded because it showed no accessibility tree to check for private
// windows.
struct UnrecordedBrowser {
    // Its application id.
    std::string id;
    // The name the status gave it.
    std::string name;

    bool operator==(const UnrecordedBrowser&) const = default;
};

} // namespace vesperline
