#pragma once

#include "Platform/Linux/X11EventWatcher.h"
#include "Platform/SystemTray.h"

#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>

namespace vesperline::platform {

// The trays of freedesktop desktops: the D-Bus one (a StatusNotifierWatcher on the session bus) and
// the XEmbed one (the tray manager that owns the screen's `_NET_SYSTEM_TRAY_S<n>` selection), each
// watched as it comes and goes. Qt shows its icons in one of the two, chosen once for the process,
// so a tray counts only while Qt says so too (QSystemTrayIcon::isSystemTrayAvailable); Qt may hear
// of a tray that went only after this watcher did, so what went here is gone, whatever Qt says.
class FreedesktopSystemTray final : public QObject, public SystemTray {
    Q_OBJECT

  public:
    explicit FreedesktopSystemTray(QObject* parent = nullptr);

    bool available() override;

  private:
    // Tells a change of `available` to `onChange`.
    void update();
    void watchManagerSelection();

    X11EventWatcher x11Events_;
    xcb_atom_t managerSelection_ = XCB_NONE;
    std::uint8_t selectionNotify_ = 0;
    bool managerOwned_ = false;
    bool watcherRegistered_ = false;
    bool available_ = false;
};

} // namespace vesperline::platform
