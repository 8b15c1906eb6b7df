#include "Capture/WindowKinds.h"

#include "Rules/AppCatalog.h"

namespace vesperline {

void WindowKinds::takeAsBrowser(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    if (webDocumentProcesses_.size() >= cacheLimit) {
        webDocumentProcesses_.clear();
    }
    webDocumentProcesses_.insert(pid);
}

bool WindowKinds::isTakenAsBrowser(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    return webDocumentProcesses_.count(pid) > 0;
}

bool WindowKinds::isBrowserProcess(std::int32_t pid, const std::string& ownerName) {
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
