#pragma once

#include <functional>

namespace vesperline::platform {

// Whether the desktop shows our tray icon, and when that changes: a panel that starts after the app
// at login, restarts, or has its tray switched off.
class SystemTray {
  public:
    virtual ~SystemTray() = default;

    // Whether an icon of ours shows now. Main thread.
    virtual bool available() = 0;

    // Runs on the main thread, never inside a call, each time `available` changes.
    std::function<void(bool available)> onChange;
};

} // namespace vesperline::platform
