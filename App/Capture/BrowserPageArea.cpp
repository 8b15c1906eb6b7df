#include "Capture/BrowserPageArea.h"

namespace vesperline {

std::optional<ostrel::Rect> BrowserPageArea::frame(const platform::AccessibleElement& window,
                                                   const std::optional<std::string>& title,
                                                   const WindowInspector::Text& read) {
    std::optional<WindowInspector::ShownPage> page = read.shownPage;
    if (!page && found_ && found_->window == window && found_->title == title) {
        page = inspector_.stillShown(found_->page);
    }
    if (!page) {
        page = inspector_.shownPage(window);
    }
    if (!page) {
        found_.reset();
        return std::nullopt;
    }
    found_ = Found{window, title, page->element};
    return inspector_.pageArea(*page);
}

} // namespace vesperline
