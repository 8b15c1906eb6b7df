#pragma once

#include "Support/Rect.h"

#include <optional>
#include <vector>

namespace vesperline::platform {

// What a display stream tells of the parts of one picture, in pixels of the picture, as the windows
// stood when it was taken.
struct SampleRegions {
    // What the stream blanked.
    std::vector<ostrel::Rect> blanked;
    // What shows, not blanked, of the windows that show other windows' titles: panels and their task
    // lists, the window manager's switchers, notifications.
    std::vector<ostrel::Rect> titles;
    // What shows of the active window itself: its client area (not the window manager's title bar and
    // borders) less every window above it, whatever those let through. Empty when no active window
    // shows on the display.
    std::vector<ostrel::Rect> activeWindow;
    // What of the active window's own part the stream put back from the window's own contents where a
    // hidden window's blank took it (under a compositing manager): no hidden window's pixels lie there.
    std::vector<ostrel::Rect> restored;

    bool operator==(const SampleRegions&) const = default;
};

} // namespace vesperline::platform
