#pragma once

#include <string>

namespace vesperline {

// A browser that was not recorded, and why.
struct UnrecordedBrowser {
    enum class Reason {
        // It showed no accessibility tree to check for private windows.
        noTree,
        // Its private windows cannot be told from its other ones.
        privateWindowsUnknown,
        // It gives no address for its pages while some websites are never recorded.
        noPageAddress,
    };

    // Its application id.
    std::string id;
    // The name the status gave it.
    std::string name;
    Reason reason = Reason::noTree;

    bool operator==(const UnrecordedBrowser&) const = default;
};

} // namespace vesperline
