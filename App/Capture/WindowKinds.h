#pragma once

#include "Platform/Workspace.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesperline {

// What each process is, for the privacy judgement: the one place that says whether it is a browser
// and whether its private windows can be told apart. A process is a browser by its desktop file, the
// built-in list, or, when no desktop file names it, by a web document seen in one of its windows; one
// whose desktop file says it is something else only embeds web views and shows no private windows.
// The desktop is asked once per process and owner name, so the window list costs one window-list call
// per read. Safe to use from several threads at once.
class WindowKinds {
  public:
    struct Kind {
        // It may show private windows.
        bool browser = false;
        // How its family marks a private window is known.
        bool markerKnown = false;
        // Its family names its private windows so in their titles.
        bool marksTitles = false;
        // Neither a desktop file nor a list says what it is, and its windows were not looked at yet:
        // it may be a browser.
        bool undecided = false;
        // It is this program, in another process or this one: none of its windows is kept.
        bool thisProgram = false;
        // The ids its application is known by, which the user's choices name.
        std::optional<std::string> appID{};
        std::vector<std::string> otherIDs{};

        bool operator==(const Kind&) const = default;
    };

    explicit WindowKinds(platform::Workspace& workspace) : workspace_(workspace) {}
    WindowKinds(const WindowKinds&) = delete;
    WindowKinds& operator=(const WindowKinds&) = delete;

    // What the desktop's facts of an application say it is, before any of its windows is looked at.
    static Kind classify(const std::optional<std::string>& appID, const std::vector<std::string>& otherIDs,
                         bool webBrowser, bool desktopFileKnown, bool runsThisProgram);

    // The process's kind; the desktop is asked the first time.
    Kind kindOf(std::int32_t pid, const std::string& ownerName);
    // The kind of a process the desktop already described, with what a look at its windows found.
    Kind kindOf(std::int32_t pid, Kind described);
    // The kind last found for the process by its owner name, if it is still known.
    std::optional<Kind> known(std::int32_t pid);
    // What a look at the windows of an undecided process found: a web document makes it a browser;
    // none, something else. Either way it is decided from now on.
    void looked(std::int32_t pid, bool webDocument);

  private:
    // The caches are emptied when one holds this many processes and another is to be added.
    static constexpr std::size_t cacheLimit = 501;

    Kind withLook(std::int32_t pid, Kind kind);

    platform::Workspace& workspace_;
    std::mutex mutex_;
    // pid -> (owner name, what the desktop says); a reused pid with another owner name is asked again.
    std::unordered_map<std::int32_t, std::pair<std::string, Kind>> described_;
    // Undecided processes whose windows were looked at: whether one showed a web document.
    std::unordered_map<std::int32_t, bool> looked_;
};

} // namespace vesperline
