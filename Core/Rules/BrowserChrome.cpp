#include "Rules/BrowserChrome.h"

#include "Rules/VisibleParts.h"

#include <algorithm>
#include <cmath>

namespace ostrel::BrowserChrome {
namespace {

const ScreenWindow* firstWindow(const std::vector<ScreenWindow>& windows, std::uint32_t id) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [id](const ScreenWindow& window) { return window.id == id; });
    return found == windows.end() ? nullptr : &*found;
}

// Extents that can be measured: a page whose extents cannot be is not known.
bool measurable(const Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height) && !rect.isEmpty();
}

} // namespace

std::optional<std::vector<Rect>> blanks(const std::optional<std::vector<ScreenWindow>>& previous,
                                        const std::vector<ScreenWindow>& current,
                                        const std::set<std::uint32_t>& browsers,
                                        const std::map<std::uint32_t, Rect>& pages, const Rect& display,
                                        double padding) {
    if (!(display.width > 0) || !(display.height > 0) || std::isnan(padding)) {
        return std::nullopt;
    }
    // The window's frame and what its padding reaches, on the display.
    const auto onDisplay = [&](const ScreenWindow& window) {
        return window.frame.insetBy(-padding, -padding).intersection(display);
    };
    const auto shownBrowser = [&](const ScreenWindow& window) {
        return browsers.count(window.id) != 0 && !onDisplay(window).isEmpty();
    };
    const bool anyShown = std::any_of(current.begin(), current.end(), shownBrowser) ||
                          (previous && std::any_of(previous->begin(), previous->end(), shownBrowser));
    if (!anyShown) {
        return std::vector<Rect>{};
    }
    if (!previous) {
        return std::nullopt;
    }

    std::vector<Rect> shown;
    for (const ScreenWindow& window : current) {
        if (!shownBrowser(window)) {
            continue;
        }
        const ScreenWindow* before = firstWindow(*previous, window.id);
        if (before && before->frame != window.frame) {
            return std::nullopt;
        }
        const Rect whole = onDisplay(window);
        std::vector<Rect> areas{whole};
        const auto page = pages.find(window.id);
        if (before && page != pages.end() && measurable(page->second)) {
            areas = whole.subtracting(page->second);
        }
        for (const Rect& area : areas) {
            const std::vector<Rect> parts = VisibleParts::of(area, window, before, padding);
            shown.insert(shown.end(), parts.begin(), parts.end());
        }
    }
    for (const ScreenWindow& window : *previous) {
        if (shownBrowser(window) && !firstWindow(current, window.id)) {
            shown.push_back(onDisplay(window));
        }
    }

    std::vector<Rect> rects;
    for (const Rect& part : shown) {
        if (!part.isEmpty()) {
            rects.push_back({(part.minX() - display.minX()) / display.width,
                             (part.minY() - display.minY()) / display.height, part.width / display.width,
                             part.height / display.height});
        }
    }
    std::stable_sort(rects.begin(), rects.end(),
                     [](const Rect& a, const Rect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return rects;
}

} // namespace ostrel::BrowserChrome
