/*
 * Works out which running application each X11 window belongs to. applications() sends the process
 * and property requests for every window before reading any reply, then reads the replies in the
 * same order, so the returned vector lines up with the input windows. Each window yields one
 * entry, which is empty when nothing identifies it. A dialog whose own ids name no desktop file
 * takes its owner's identity through WM_TRANSIENT_FOR, looked up recursively to a limited depth.
 * Process facts are cached per pid together with the process start time, so a reused pid is read
 * afresh.
 */
#include "Platform/Linux/X11WindowApplications.h"

#include "Platform/Linux/X11WindowProcess.h"

#include <string>

namespace vesperline::platform {

namespace {

// A part of WM_CLASS (0: instance, 1: class), when given.
std::optional<std::string> windowClassPart(const std::vector<std::string>& windowClass, std::size_t part) {
    // An empty string counts as absent, and so does a WM_CLASS too short to hold the part.
    if (windowClass.size() > part && !windowClass[part].empty()) {
        return windowClass[part];
    }
    return std::nullopt;
}

struct Requests {
    X11WindowProcessRequest process;
    xcb_get_property_cookie_t windowClass;
    xcb_get_property_cookie_t applicationID;
    xcb_get_property_cookie_t desktopFile;
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
    xcb_get_property_cookie_t transientFor;
};

} // namespace

std::vector<std::optional<RunningApplication>>
X11WindowApplications::applications(X11Connection& x11, const std::vector<xcb_window_t>& windows) {
    // The lookup starts with ownerLevels steps of transient owners allowed.
    return applications(x11, windows, ownerLevels);
}

std::vector<std::optional<RunningApplication>>
X11WindowApplications::applications(X11Connection& x11, const std::vector<xcb_window_t>& windows,
                                    int ownerLevelsLeft) {
    xcb_ewmh_connection_t& ewmh = *x11.ewmh();
    std::vector<Requests> requests;
    requests.reserve(windows.size());
    // Every request goes out before any reply is awaited, so the windows share the round trips
    // instead of paying one each.
    for (xcb_window_t window : windows) {
        requests.push_back({requestWindowProcess(x11, window),
                            x11.requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                            x11.requestProperty(window, x11.gtkApplicationIDAtom(), ewmh.UTF8_STRING),
                            x11.requestProperty(window, x11.kdeDesktopFileAtom(), XCB_GET_PROPERTY_TYPE_ANY),
                            x11.requestProperty(window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING),
                            x11.requestProperty(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
                            x11.requestProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1)});
    }
    std::vector<std::optional<RunningApplication>> found;
    found.reserve(windows.size());
    for (const Requests& request : requests) {
        const std::optional<std::int32_t> pid = windowProcess(x11, request.process);
        ApplicationIdentity::WindowFacts facts;
        const std::vector<std::string> windowClass = x11.stringsProperty(request.windowClass);
        facts.windowInstance = windowClassPart(windowClass, 0);
        facts.windowClass = windowClassPart(windowClass, 1);
        facts.applicationID = x11.stringProperty(request.applicationID);
        facts.desktopFile = x11.stringProperty(request.desktopFile);
        // xterm and other old clients set only WM_NAME.
        auto netName = x11.stringProperty(request.netName);
        auto name = x11.stringProperty(request.name);
        facts.title = netName ? std::move(netName) : std::move(name);
        // At most one item is asked for, which is the owner window.
        const std::optional<std::uint32_t> transientFor = x11.cardinalProperty(request.transientFor);
        // The instance part and the title alone do not identify a window, so it gets an empty
        // entry.
        if (!pid && !facts.windowClass && !facts.applicationID && !facts.desktopFile) {
            found.emplace_back();
            continue;
        }
        const ApplicationIdentity::ProcessFacts process =
            pid ? processFacts(*pid) : ApplicationIdentity::ProcessFacts{};
        RunningApplication application =
            ApplicationIdentity::resolve(pid.value_or(0), facts, process, installed_);
        // A dialog whose own ids name no desktop file (an office suite's "soffice") is its window's.
        if (!application.desktopFileKnown && pid && transientFor && *transientFor != XCB_NONE &&
            ownerLevelsLeft > 0) {
            // Each step lowers the count, and at zero no further owner is read, so a loop of
            // transients ends. front() always has an element because a single window yields a
            // single entry.
            const std::optional<RunningApplication> owner =
                applications(x11, {*transientFor}, ownerLevelsLeft - 1).front();
            // The owner's identity is taken only from a window of the same process with a known
            // desktop file.
            if (owner && owner->pid == *pid && owner->desktopFileKnown) {
                application = ApplicationIdentity::resolve(*pid, facts, process, installed_, owner);
            }
        }
        found.push_back(std::move(application));
    }
    return found;
}

std::optional<RunningApplication> X11WindowApplications::application(X11Connection& x11,
                                                                     xcb_window_t window) {
    return applications(x11, {window}).front();
}

ApplicationIdentity::ProcessFacts X11WindowApplications::processFacts(std::int32_t pid) {
    // The start time tells a reused pid apart from the cached process. When it cannot be read,
    // empty facts are returned and nothing is cached.
    const std::optional<unsigned long long> started = ApplicationIdentity::processStartTime(pid);
    if (!started) {
        return {};
    }
    {
        std::lock_guard lock(mutex_);
        if (const auto found = known_.find(pid); found != known_.end() && found->second.started == *started) {
            return found->second.facts;
        }
    }
    // Outside the lock: the read goes to /proc.
    ApplicationIdentity::ProcessFacts facts = ApplicationIdentity::processFacts(pid);
    std::lock_guard lock(mutex_);
    // A full cache is cleared whole, but only for a pid not already in it. A known pid is
    // overwritten, so the size stays within cacheLimit.
    if (known_.size() >= cacheLimit && !known_.count(pid)) {
        known_.clear();
    }
    // Another thread may have stored this pid since the lock was dropped, and this result replaces
    // it.
    known_[pid] = {*started, facts};
    return facts;
}

} // namespace vesperline::platform
