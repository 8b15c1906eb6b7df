#pragma once

#include "Capture/WindowKinds.h"
#include "Platform/WindowServer.h"
#include "Rules/ScreenWindow.h"

#include <vector>

namespace vesperline {

// The on-screen windows of browser processes, and of processes that may be browsers, front to back:
// what the privacy checks judge and the masks are cut from, each with the opaque windows of any
// application in front of it. Which processes are browsers, `kinds` tells. Safe to use from several threads
// at once.
class WindowList {
  public:
    WindowList(platform::WindowServer& windowServer, WindowKinds& kinds);
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    std::vector<ostrel::ScreenWindow> current();
    // Whether the window is one the list holds while it shows: one of a process that is or may be a
    // browser, unless it is a panel or the desktop's own window.
    bool holds(const platform::WindowServerWindow& window);

  private:
    platform::WindowServer& windowServer_;
    WindowKinds& kinds_;
};

} // namespace vesperline
