#pragma once

#include "Platform/Linux/X11Connection.h"

#include <QProcess>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vesperline::desktoptest {

// The desktop's window manager replaced by another for one test, as a user replaces theirs: through the
// new one's --replace where both sides honour it, otherwise once the running one was asked to end.
// Openbox, the session's own (scripts/desktop-session), is put back when the object goes, so the tests
// after it find the desktop as the session made it.
class WindowManagerSwitch {
  public:
    // The window managers started take their settings from `home`, fresh for the test.
    explicit WindowManagerSwitch(std::filesystem::path home);
    ~WindowManagerSwitch();
    WindowManagerSwitch(const WindowManagerSwitch&) = delete;
    WindowManagerSwitch& operator=(const WindowManagerSwitch&) = delete;

    // Makes `program` ("openbox", "icewm" or "fluxbox") the window manager, and waits until it serves
    // EWMH and the one it replaced has ended; false when that did not happen in time. Nothing changes
    // when it is the window manager already.
    bool switchTo(const QString& program);

    // The name the running window manager gives itself (`_NET_WM_NAME` of its EWMH check window);
    // absent while none runs.
    std::optional<std::string> runningName() const;

  private:
    bool runs(const QString& program) const;

    std::shared_ptr<platform::X11Connection> x11_ = platform::X11Connection::open();
    std::filesystem::path home_;
    QString current_ = QStringLiteral("openbox");
    // The running window manager when this object started it; openbox, started again, outlives the
    // object, as the session's did (the end of the X server ends it).
    std::unique_ptr<QProcess> started_;
};

// The window managers a test that depends on none runs under: the session's own, and those that frame
// every window they manage in an override-redirect window of their own.
inline const char* const everyWindowManager[] = {"openbox", "icewm", "fluxbox"};

} // namespace vesperline::desktoptest
