#include "Capture/WindowKinds.h"

#include "Capture/OwnProgram.h"

#include "Rules/AppCatalog.h"

namespace vesperline {

WindowKinds::Kind WindowKinds::classify(const std::optional<std::string>& appID,
                                        const std::vector<std::string>& otherIDs, bool webBrowser,
                                        bool desktopFileKnown, bool runsThisProgram) {
    Kind kind;
    // What its desktop file says, with the built-in list for a browser installed without one.
    kind.browser = webBrowser || ostrel::AppCatalog::isBrowser(appID, otherIDs);
    const std::optional<ostrel::BrowserFamily> family = ostrel::AppCatalog::browserFamily(appID, otherIDs);
    kind.markerKnown = family && family->markerKnown();
    kind.marksTitles = family && family->marksTitles();
    kind.undecided = !kind.browser && !desktopFileKnown;
    kind.thisProgram = OwnProgram::is(appID, otherIDs, runsThisProgram);
    kind.appID = appID;
    kind.otherIDs = otherIDs;
    return kind;
}

WindowKinds::Kind WindowKinds::withLook(std::int32_t pid, Kind kind) {
    if (!kind.undecided) {
        return kind;
    }
    if (const auto found = looked_.find(pid); found != looked_.end()) {
        kind.undecided = false;
        kind.browser = found->second;
    }
    return kind;
}

WindowKinds::Kind WindowKinds::kindOf(std::int32_t pid, Kind described) {
    std::lock_guard lock(mutex_);
    return withLook(pid, described);
}

std::optional<WindowKinds::Kind> WindowKinds::known(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    const auto found = described_.find(pid);
    if (found == described_.end()) {
        return std::nullopt;
    }
    return withLook(pid, found->second.second);
}

void WindowKinds::looked(std::int32_t pid, bool webDocument) {
    std::lock_guard lock(mutex_);
    if (looked_.size() >= cacheLimit) {
        looked_.clear();
    }
    looked_[pid] = webDocument;
}

WindowKinds::Kind WindowKinds::kindOf(std::int32_t pid, const std::string& ownerName) {
    {
        std::lock_guard lock(mutex_);
        const auto known = described_.find(pid);
        if (known != described_.end() && known->second.first == ownerName) {
            return withLook(pid, known->second.second);
        }
    }
    // Outside the lock: two threads may ask about the same process; both store the same answer.
    const auto application = workspace_.runningApplication(pid);
    const Kind kind = application
                          ? classify(application->bundleID, application->otherIDs, application->webBrowser,
                                     application->desktopFileKnown, application->runsThisProgram)
                          : Kind{};
    std::lock_guard lock(mutex_);
    if (described_.size() >= cacheLimit) {
        described_.clear();
    }
    if (const auto known = described_.find(pid); known != described_.end()) {
        // Another process with this number: what was seen of the last one's windows says nothing.
        looked_.erase(pid);
    }
    described_[pid] = {ownerName, kind};
    return withLook(pid, kind);
}

} // namespace vesperline
