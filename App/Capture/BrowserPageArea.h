#pragma once

#include "Capture/WindowInspector.h"

#include <optional>
#include <string>

namespace vesperline {

// Where the front browser window shows its page, so that recognition reads the page and never the
// tab strip or the address bar, which name other pages (private or excluded ones among them). The
// page found is remembered for the window and title, so that a frame costs one read of where it
// lies now rather than a search of the window. On the recorder queue.
class BrowserPageArea {
  public:
    explicit BrowserPageArea(WindowInspector& inspector) : inspector_(inspector) {}

    // The page's extents in global coordinates; absent when the window shows none that can be found.
    // `read` is this frame's text walk of the window, which may have met the page already.
    std::optional<ostrel::Rect> frame(const platform::AccessibleElement& window,
                                      const std::optional<std::string>& title,
                                      const WindowInspector::Text& read);

  private:
    struct Found {
        platform::AccessibleElement window;
        std::optional<std::string> title;
        platform::AccessibleElement page;
    };

    WindowInspector& inspector_;
    std::optional<Found> found_;
};

} // namespace vesperline
