#pragma once

#include "Platform/WindowServer.h"

#include <algorithm>
#include <iterator>

namespace vesperline::platform {

// A window list set by the test, front to back.
class FakeWindowServer final : public WindowServer {
  public:
    std::vector<WindowServerWindow> windows;
    // Open windows not on screen (minimised, on another desktop), with no frame.
    std::vector<WindowServerWindow> offScreen;
    // The open windows; without a list set, those on screen and those off screen.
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
        for (const auto* list : {&windows, &offScreen}) {
            for (const WindowServerWindow& window : *list) {
                ids.push_back(window.id);
            }
        }
        return ids;
    }
    // Those of `offScreen` that are open.
    std::optional<std::vector<WindowServerWindow>> offScreenWindows() override {
        const std::vector<std::uint32_t> ids = *openWindows();
        std::vector<WindowServerWindow> found;
        std::copy_if(offScreen.begin(), offScreen.end(), std::back_inserter(found),
                     [&](const WindowServerWindow& window) {
                         return std::find(ids.begin(), ids.end(), window.id) != ids.end();
                     });
        return found;
    }
    KeyboardGrab keyboardGrab() override { return grab; }
};

} // namespace vesperline::platform
