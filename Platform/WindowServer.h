#pragma once

#include "Platform/KeyboardGrab.h"
#include "Platform/WindowServerWindow.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vesperline::platform {

// The display server's list of windows. Safe to call from any thread.
class WindowServer {
  public:
    virtual ~WindowServer() = default;
    // The windows on screen (mapped, not minimised, not of the desktop itself), front to back;
    // empty when the list cannot be read.
    virtual std::vector<WindowServerWindow> onScreenWindows() = 0;
    // The windows the window manager manages, shown or not (minimised, on another desktop): a
    // window not among them is closed. Absent when the list cannot be read.
    virtual std::optional<std::vector<std::uint32_t>> openWindows() = 0;
    // The open windows that are not on screen, each with its process, owner name, type and title, and
    // no place on screen. Absent when the list cannot be read.
    virtual std::optional<std::vector<WindowServerWindow>> offScreenWindows() = 0;
    // Who holds the keyboard now. Asking never takes the keyboard, not even for an instant.
    virtual KeyboardGrab keyboardGrab() = 0;
};

} // namespace vesperline::platform
