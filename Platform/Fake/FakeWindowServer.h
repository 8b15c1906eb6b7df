#pragma once

#include "Platform/WindowServer.h"

namespace vesperline::platform {

// A window list set by the test, front to back.
class FakeWindowServer final : public WindowServer {
  public:
    std::vector<WindowServerWindow> windows;
    // The open windows; without a list set, those on screen.
    std::optional<std::vector<std::uint32_t>> open;
    KeyboardGrab grab;
    int reads = 0;

    std::vector<WindowServerWindow> onScreenWindows() override {
        ++reads;
        return windows;
    }
    std::optional<std::vector<std::uint32_t>> openWindows() override {
        if (open) {
            return open;
        }
        std::vector<std::uint32_t> ids;
        for (const WindowServerWindow& window : windows) {
            ids.push_back(window.id);
        }
        return ids;
    }
    KeyboardGrab keyboardGrab() override { return grab; }
};

} // namespace vesperline::platform
