/*
 * Tracks whether a system tray is present from two sources: XFixes events on the screen's
 * tray-manager selection, passed in by the X11 event watcher, and owner changes of the
 * StatusNotifierWatcher name on the session bus. Each handler sets its own flag and calls update,
 * which calls onChange only when available() now differs from the stored result. The constructor
 * stores the first result after filling both flags, so nothing is reported during construction.
 */
#include "Platform/Linux/FreedesktopSystemTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

namespace vesperline::platform {

namespace {

const QString statusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// The screen $DISPLAY names, whose tray manager owns `_NET_SYSTEM_TRAY_S<screen>`.
int defaultScreen() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // Given null, xcb_parse_display parses $DISPLAY and returns 0 when it cannot, and screen 0 is
    // then used; on success it allocates the host string with malloc, which is freed here.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        return 0;
    }
    std::free(host);
    return screen;
}

} // namespace

FreedesktopSystemTray::FreedesktopSystemTray(QObject* parent)
    : QObject(parent), x11Events_([this](const X11EventWatcher::Events& events) {
          for (const auto& event : events) {
              // selectionNotify_ stays 0 unless XFixes was set up; the 0x7f mask drops the bit X
              // sets on events that another client sent.
              if (selectionNotify_ != 0 && (event->response_type & 0x7f) == selectionNotify_) {
                  managerOwned_ =
                      reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get())->owner !=
                      XCB_NONE;
              }
          }
          // Called for every batch, whatever it held; update reports nothing unless the result
          // changed.
          update();
      }) {
    watchManagerSelection();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(statusNotifierWatcher, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    watcherRegistered_ = !newOwner.isEmpty();
                    update();
                });
        // Read after the signal is connected, so an owner change in between is not lost.
        watcherRegistered_ = bus.interface()->isServiceRegistered(statusNotifierWatcher);
    }
    available_ = available();
}

void FreedesktopSystemTray::watchManagerSelection() {
    X11Connection* x11 = x11Events_.x11();
    if (!x11) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present ||
        !x11Reply(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0),
                                                 nullptr))) {
        return;
    }
    selectionNotify_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    managerSelection_ =
        internAtom(connection, ("_NET_SYSTEM_TRAY_S" + std::to_string(defaultScreen())).c_str());
    if (managerSelection_ == XCB_NONE) {
        return;
    }
    xcb_xfixes_select_selection_input(connection, x11->root(), managerSelection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const auto owner = x11Reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, managerSelection_), nullptr));
    // A failed reply counts as no manager.
    managerOwned_ = owner && owner->owner != XCB_NONE;
}

bool FreedesktopSystemTray::available() {
    return (managerOwned_ || watcherRegistered_) && QSystemTrayIcon::isSystemTrayAvailable();
}

void FreedesktopSystemTray::update() {
    const bool now = available();
    if (now != available_) {
        available_ = now;
        if (onChange) {
            onChange(now);
        }
    }
}

} // namespace vesperline::platform
