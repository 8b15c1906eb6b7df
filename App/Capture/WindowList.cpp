#include "Capture/WindowList.h"

#include "Rules/AppCatalog.h"

namespace vesperline {

WindowList::WindowList(platform::WindowServer& windowServer, platform::Workspace& workspace)
    : windowServer_(windowServer), workspace_(workspace) {}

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
        if (window.pid && shows && isBrowserProcess(*window.pid, window.ownerName)) {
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
                               std::move(covering), window.transientFor});
        }
        opaqueInFront.insert(opaqueInFront.end(), window.opaqueArea.begin(), window.opaqueArea.end());
    }
    return windows;
}

void WindowList::takeAsBrowser(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    if (webDocumentProcesses_.size() >= cacheLimit) {
        webDocumentProcesses_.clear();
    }
    webDocumentProcesses_.insert(pid);
}

bool WindowList::isTakenAsBrowser(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    return webDocumentProcesses_.count(pid) > 0;
}

bool WindowList::isBrowserProcess(std::int32_t pid, const std::string& ownerName) {
    {
        std::lock_guard lock(mutex_);
        if (webDocumentProcesses_.count(pid)) {
            return true;
        }
        const auto known = browserProcesses_.find(pid);
        if (known != browserProcesses_.end() && known->second.first == ownerName) {
            return known->second.second;
        }
    }
    // Outside the lock: two threads may look up the same process; both store the same answer.
    const auto application = workspace_.runningApplication(pid);
    // What its desktop file says, with the built-in list for a browser installed without one.
    const bool browser =
        application && (application->webBrowser ||
                        ostrel::AppCatalog::isBrowser(application->bundleID, application->otherIDs));
    std::lock_guard lock(mutex_);
    if (browserProcesses_.size() >= cacheLimit) {
        browserProcesses_.clear();
    }
    browserProcesses_[pid] = {ownerName, browser};
    return browser;
}

} // namespace vesperline
