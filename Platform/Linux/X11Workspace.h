#pragma once

#include "Platform/InstalledApplications.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11EventWatcher.h"
#include "Platform/Linux/X11WindowApplications.h"
#include "Platform/Workspace.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vesperline::platform {

// The frontmost application from `_NET_ACTIVE_WINDOW` (told again when the active window's ids
// change), and the running applications from the windows they show, each window being the
// application `X11WindowApplications` finds for it; the application of a process is that of its
// first window, else what /proc says of it. A launch is a process whose first window joins
// `_NET_CLIENT_LIST`. Activation and the client list are watched on a connection of their own, so the
// shared connection never carries events; the watch runs on the thread that created the workspace
// (the main thread).
class X11Workspace final : public QObject, public Workspace {
    Q_OBJECT

  public:
    X11Workspace(std::shared_ptr<X11Connection> x11, InstalledApplications& installed,
                 QObject* parent = nullptr);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    std::vector<RunningApplication> runningApplications() override;
    void setActivationHandler(std::function<void(std::optional<RunningApplication>)> handler) override;
    void setLaunchHandler(std::function<void(RunningApplication)> handler) override;

  private:
    void watchRoot();
    // Hears of the ids the active window offers later (`_GTK_APPLICATION_ID` comes after the window
    // shows), so the frontmost application is told again with its right id.
    void followActiveWindow();
    void propertiesChanged(const X11EventWatcher::Events& events);
    void clientsChanged();
    // The client windows and the process of each (0 when none is known).
    std::map<xcb_window_t, std::int32_t> clientProcesses();
    std::optional<RunningApplication> applicationOfWindow(xcb_window_t window);

    std::shared_ptr<X11Connection> x11_;
    InstalledApplications& installed_;
    X11WindowApplications windows_;
    X11EventWatcher* watcher_ = nullptr;
    std::function<void(std::optional<RunningApplication>)> handler_;
    std::function<void(RunningApplication)> launchHandler_;
    // The client list as last read, while launches are watched.
    std::map<xcb_window_t, std::int32_t> clients_;
    // The active window whose properties are watched.
    xcb_window_t followed_ = XCB_NONE;
};

} // namespace vesperline::platform
