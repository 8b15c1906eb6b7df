#include "Platform/Linux/X11Workspace.h"

#include "Platform/Linux/ApplicationIdentity.h"
#include "Platform/Linux/X11WindowProcess.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vesperline::platform {

X11Workspace::X11Workspace(std::shared_ptr<X11Connection> x11, InstalledApplications& installed,
                           QObject* parent)
    : QObject(parent), x11_(std::move(x11)), installed_(installed), windows_(installed) {}

X11Workspace::~X11Workspace() = default;

std::optional<RunningApplication> X11Workspace::applicationOfWindow(xcb_window_t window) {
    return windows_.application(*x11_, window);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    X11Connection& x11 = *x11_;
    const auto active = x11.cardinalProperty(
        x11.requestProperty(x11.root(), x11.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW));
    if (!active || *active == XCB_NONE) {
        return std::nullopt;
    }
    return applicationOfWindow(*active);
}

std::optional<RunningApplication> X11Workspace::runningApplication(std::int32_t pid) {
    if (!ApplicationIdentity::processExists(pid)) {
        return std::nullopt;
    }
    // The window facts come from the process's first window, when it has one.
    X11Connection& x11 = *x11_;
    xcb_ewmh_connection_t& ewmh = *x11.ewmh();
    const std::vector<std::uint32_t> clients = x11.cardinalsProperty(x11.requestProperty(
        x11.root(), ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, std::numeric_limits<std::uint32_t>::max() / 4));
    std::optional<xcb_window_t> owned;
    const std::vector<std::optional<std::int32_t>> processes = windowProcesses(x11, clients);
    for (std::size_t i = 0; i < clients.size() && !owned; ++i) {
        if (processes[i] == pid) {
            owned = clients[i];
        }
    }
    if (owned) {
        if (auto application = applicationOfWindow(*owned); application && application->pid == pid) {
            return application;
        }
    }
    return ApplicationIdentity::resolve(pid, {}, ApplicationIdentity::processFacts(pid), installed_);
}

std::vector<RunningApplication> X11Workspace::runningApplications() {
    X11Connection& x11 = *x11_;
    xcb_ewmh_connection_t& ewmh = *x11.ewmh();
    const std::vector<std::uint32_t> clients = x11.cardinalsProperty(x11.requestProperty(
        x11.root(), ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, std::numeric_limits<std::uint32_t>::max() / 4));
    struct Requests {
        xcb_get_property_cookie_t type;
        xcb_get_property_cookie_t state;
    };
    std::vector<Requests> requests;
    requests.reserve(clients.size());
    for (xcb_window_t window : clients) {
        requests.push_back({x11.requestProperty(window, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM),
                            x11.requestProperty(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM)});
    }
    std::vector<xcb_window_t> listed;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::vector<std::uint32_t> types = x11.cardinalsProperty(requests[i].type);
        const std::vector<std::uint32_t> states = x11.cardinalsProperty(requests[i].state);
        // What the taskbar lists: ordinary windows (a window naming no type is one) that do not ask
        // to be left out of it.
        const bool ordinary = types.empty() || types.front() == ewmh._NET_WM_WINDOW_TYPE_NORMAL;
        const bool skipsTaskbar =
            std::find(states.begin(), states.end(), ewmh._NET_WM_STATE_SKIP_TASKBAR) != states.end();
        if (ordinary && !skipsTaskbar) {
            listed.push_back(clients[i]);
        }
    }
    // Each window on its own: two windows of one process may be two applications.
    std::vector<RunningApplication> applications;
    std::set<std::string> seen;
    for (std::optional<RunningApplication>& application : windows_.applications(x11, listed)) {
        if (!application) {
            continue;
        }
        const std::string key = application->bundleID ? "id:" + *application->bundleID
                                                      : "pid:" + std::to_string(application->pid);
        if (seen.insert(key).second) {
            applications.push_back(std::move(*application));
        }
    }
    return applications;
}

void X11Workspace::setActivationHandler(std::function<void(std::optional<RunningApplication>)> handler) {
    handler_ = std::move(handler);
    watchRoot();
}

void X11Workspace::setLaunchHandler(std::function<void(RunningApplication)> handler) {
    launchHandler_ = std::move(handler);
    // What shows windows now was launched before: only later arrivals count.
    clients_ = clientProcesses();
    watchRoot();
}

void X11Workspace::watchRoot() {
    if (watcher_) {
        followActiveWindow();
        return;
    }
    watcher_ = new X11EventWatcher(
        [this](const X11EventWatcher::Events& events) { propertiesChanged(events); }, this);
    if (X11Connection* events = watcher_->x11()) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(events->connection(), events->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(events->connection());
    }
    followActiveWindow();
}

void X11Workspace::followActiveWindow() {
    X11Connection* events = watcher_ ? watcher_->x11() : nullptr;
    if (!events || !handler_) {
        return;
    }
    const xcb_window_t active =
        x11_->cardinalProperty(
                x11_->requestProperty(x11_->root(), x11_->ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW))
            .value_or(XCB_NONE);
    if (active == followed_) {
        return;
    }
    // Checked requests: a window gone meanwhile leaves no error among the events. Its end is followed
    // too: a window manager that finds no other window to take the focus may leave the active window
    // named after it was destroyed.
    const std::uint32_t none = 0;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (followed_ != XCB_NONE) {
        free(xcb_request_check(
            events->connection(),
            xcb_change_window_attributes_checked(events->connection(), followed_, XCB_CW_EVENT_MASK, &none)));
    }
    if (active != XCB_NONE) {
        free(xcb_request_check(
            events->connection(),
            xcb_change_window_attributes_checked(events->connection(), active, XCB_CW_EVENT_MASK, &mask)));
    }
    followed_ = active;
}

void X11Workspace::propertiesChanged(const X11EventWatcher::Events& events) {
    const xcb_atom_t active = x11_->ewmh()->_NET_ACTIVE_WINDOW;
    const xcb_atom_t clients = x11_->ewmh()->_NET_CLIENT_LIST;
    // The ids a window offers, some of which toolkits set only after the window shows, and its title,
    // which names an application that no desktop file names.
    const xcb_atom_t identities[] = {XCB_ATOM_WM_CLASS, x11_->gtkApplicationIDAtom(),
                                     x11_->kdeDesktopFileAtom(), x11_->ewmh()->_NET_WM_NAME,
                                     XCB_ATOM_WM_NAME};
    bool activeChanged = false;
    bool clientsChanged = false;
    for (const auto& event : events) {
        if ((event->response_type & ~0x80) == XCB_DESTROY_NOTIFY) {
            activeChanged =
                activeChanged ||
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == followed_;
        } else if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (property->window == x11_->root()) {
                activeChanged = activeChanged || property->atom == active;
                clientsChanged = clientsChanged || property->atom == clients;
            } else if (property->window == followed_) {
                activeChanged = activeChanged || std::find(std::begin(identities), std::end(identities),
                                                           property->atom) != std::end(identities);
            }
        }
    }
    // A burst of changes is read once, after the last of them.
    if (clientsChanged && launchHandler_) {
        this->clientsChanged();
    }
    if (activeChanged && handler_) {
        followActiveWindow();
        handler_(frontmostApplication());
    }
}

std::map<xcb_window_t, std::int32_t> X11Workspace::clientProcesses() {
    X11Connection& x11 = *x11_;
    xcb_ewmh_connection_t& ewmh = *x11.ewmh();
    const std::vector<std::uint32_t> windows = x11.cardinalsProperty(x11.requestProperty(
        x11.root(), ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, std::numeric_limits<std::uint32_t>::max() / 4));
    const std::vector<std::optional<std::int32_t>> pids = windowProcesses(x11, windows);
    std::map<xcb_window_t, std::int32_t> processes;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        processes[windows[i]] = pids[i].value_or(0);
    }
    return processes;
}

void X11Workspace::clientsChanged() {
    std::map<xcb_window_t, std::int32_t> now = clientProcesses();
    std::set<std::int32_t> known;
    for (const auto& [window, pid] : clients_) {
        known.insert(pid);
    }
    std::vector<RunningApplication> launched;
    for (const auto& [window, pid] : now) {
        // A window of a process that already had one is no launch; a window that names no process
        // counts on its own.
        if (clients_.count(window) || (pid != 0 && known.count(pid))) {
            continue;
        }
        if (pid != 0) {
            known.insert(pid);
        }
        if (auto application = applicationOfWindow(window)) {
            launched.push_back(std::move(*application));
        }
    }
    clients_ = std::move(now);
    for (const RunningApplication& application : launched) {
        launchHandler_(application);
    }
}

} // namespace vesperline::platform
