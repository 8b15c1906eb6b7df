#pragma once

#include "Platform/InstalledApplications.h"
#include "Platform/Linux/ApplicationIdentity.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/RunningApplication.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vesperline::platform {

// The application each window of an X display belongs to: what the window itself names
// (`_GTK_APPLICATION_ID`, `_KDE_NET_WM_DESKTOP_FILE`, WM_CLASS), for a dialog that names nothing
// installed the window it is transient for, then what its process says, as
// `ApplicationIdentity::resolve` weighs them, with the window's title for its name where no desktop
// file gives one. The frontmost application, the list of running ones
// and the blanking of excluded windows all ask here, so a window is the same application to each,
// whatever else its process shows. A window's ids are read at every call (toolkits set some after the
// window shows); what its process says is read once per process (a process id the system gives to a
// later process, with another start time, is read afresh). Safe to use from several threads.
class X11WindowApplications final {
  public:
    explicit X11WindowApplications(InstalledApplications& installed) : installed_(installed) {}
    X11WindowApplications(const X11WindowApplications&) = delete;
    X11WindowApplications& operator=(const X11WindowApplications&) = delete;

    // The application of each window, in the same order, in one round trip; absent for a window
    // that is gone, or that offers no id and names no process.
    std::vector<std::optional<RunningApplication>> applications(X11Connection& x11,
                                                                const std::vector<xcb_window_t>& windows);
    std::optional<RunningApplication> application(X11Connection& x11, xcb_window_t window);

  private:
    // How many windows up a chain of dialogs, each transient for the next, an owner is looked for.
    static constexpr int ownerLevels = 3;
    // The cache is emptied when it holds this many processes and another is to be added.
    static constexpr std::size_t cacheLimit = 501;

    struct Known {
        unsigned long long started = 0;
        ApplicationIdentity::ProcessFacts facts;
    };

    std::vector<std::optional<RunningApplication>>
    applications(X11Connection& x11, const std::vector<xcb_window_t>& windows, int ownerLevelsLeft);
    ApplicationIdentity::ProcessFacts processFacts(std::int32_t pid);

    InstalledApplications& installed_;
    std::mutex mutex_;
    std::map<std::int32_t, Known> known_;
};

} // namespace vesperline::platform
