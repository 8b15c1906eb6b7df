#pragma once

#include "Platform/WindowServerWindow.h"

#include <cstdint>
#include <vector>

namespace vesperline {

// The window of process `pid` that the user works in, of the windows on screen front to back: the
// window manager's active window when it is one of the process's, else the process's topmost ordinary
// window (not a panel, menu or other furniture); null when it shows none. Another window of the
// program stacked above the one in use (a picture in picture, a window kept on top) is not it.
const platform::WindowServerWindow* frontWindowOf(const std::vector<platform::WindowServerWindow>& windows,
                                                  std::int32_t pid);

} // namespace vesperline
