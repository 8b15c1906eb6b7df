#pragma once

#include "Platform/Workspace.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vesperline {

// What each process is, for the privacy judgement: whether it is a browser (by its desktop file, the
// built-in list, or a web document seen in one of its windows). Looked up once per process and owner
// name, so the window list costs one window-list call per read. The one place that says whether a
// process is a browser. Safe to use from several threads at once.
class WindowKinds {
  public:
    explicit WindowKinds(platform::Workspace& workspace) : workspace_(workspace) {}
    WindowKinds(const WindowKinds&) = delete;
    WindowKinds& operator=(const WindowKinds&) = delete;

    bool isBrowserProcess(std::int32_t pid, const std::string& ownerName);
    // Takes the process as a browser from now on, whatever the desktop says of it: one of its windows
    // showed a web document.
    void takeAsBrowser(std::int32_t pid);
    bool isTakenAsBrowser(std::int32_t pid);

  private:
    // The cache is emptied when it holds this many processes and another is to be added.
    static constexpr std::size_t cacheLimit = 501;

    platform::Workspace& workspace_;
    std::mutex mutex_;
    // pid -> (owner name, is a browser); a reused pid with another owner name is looked up again.
    std::unordered_map<std::int32_t, std::pair<std::string, bool>> browserProcesses_;
    // Processes taken as browsers for a web document in one of their windows.
    std::unordered_set<std::int32_t> webDocumentProcesses_;
};

} // namespace vesperline
