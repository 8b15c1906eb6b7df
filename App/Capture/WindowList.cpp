#include "Capture/WindowList.h"

namespace vesperline {

namespace {

// A process whose windows were not looked at yet may be a browser no desktop file names: its windows
// are listed, to be hidden until they are.
bool mayBeBrowser(const WindowKinds::Kind& kind) {
    return kind.browser || kind.undecided;
}

} // namespace

WindowList::WindowList(platform::WindowServer& windowServer, WindowKinds& kinds)
    : windowServer_(windowServer), kinds_(kinds) {}

bool WindowList::holds(const platform::WindowServerWindow& window) {
    // A panel or the desktop's own window shows no page, whatever its program may be.
    const bool furniture =
        window.type == platform::WindowType::dock || window.type == platform::WindowType::desktop;
    return window.pid && !furniture && mayBeBrowser(kinds_.kindOf(*window.pid, window.ownerName));
}

std::vector<ostrel::ScreenWindow> WindowList::current() {
    std::vector<ostrel::ScreenWindow> windows;
    // Of the windows met so far, front to back, the areas that hide what lies behind them.
    std::vector<ostrel::Rect> opaqueInFront;
    for (const platform::WindowServerWindow& window : windowServer_.onScreenWindows()) {
        if (!window.frame) {
            continue;
        }
        // A fully transparent window shows nothing.
        const bool shows = !window.alpha || *window.alpha > 0;
        if (shows && holds(window)) {
            std::optional<ostrel::Rect> client;
            if (window.clientFrame && window.clientFrame != window.frame) {
                client = window.clientFrame;
            }
            std::vector<ostrel::Rect> covering;
            for (const ostrel::Rect& front : opaqueInFront) {
                if (front.intersects(*window.frame)) {
                    covering.push_back(front);
                }
            }
            windows.push_back({window.id, *window.pid, *window.frame, window.title, client,
                               std::move(covering), window.transientFor, window.active});
        }
        opaqueInFront.insert(opaqueInFront.end(), window.opaqueArea.begin(), window.opaqueArea.end());
    }
    return windows;
}

} // namespace vesperline
