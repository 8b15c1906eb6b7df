#pragma once

#include "Support/BGRAImage.h"
#include "Support/Rect.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vesperline::desktoptest {

// Whether this process runs inside scripts/desktop-session.
bool inDesktopSession();

// The desktop tests run inside scripts/desktop-session (scripts/test puts them there); run alone,
// outside of it, they are skipped with a note.
#define REQUIRE_DESKTOP_SESSION()                                                                            \
    if (!::vesperline::desktoptest::inDesktopSession()) {                                                    \
        GTEST_SKIP() << "needs the desktop session: scripts/desktop-session ctest -L desktop";               \
    }

// The fixture application of Tests/Desktop/Fixture, started for one test and closed after it.
class FixtureApp {
  public:
    // Starts it with these extra environment variables and waits until its windows are shown.
    explicit FixtureApp(const QProcessEnvironment& extra = {});
    ~FixtureApp();
    FixtureApp(const FixtureApp&) = delete;
    FixtureApp& operator=(const FixtureApp&) = delete;

    bool started() const { return started_; }
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }
    // Sends "focus <field>" and waits for the fixture to confirm it.
    bool focus(const QString& field);
    // Shows the one-colour window "Fixture Swatch" with its client area at this rectangle; a colour
    // with an alpha below ff (#AARRGGBB) makes it a 32-bit window the windows behind show through.
    bool swatch(int x, int y, int width, int height, const QString& colour);
    // Shows a window titled `title` with `word` painted on it, its client area at this rectangle; with
    // a `windowClass`, a new window carries that WM_CLASS and names no desktop file.
    bool canvas(int x, int y, int width, int height, const QString& word, const QString& title,
                const QString& windowClass = {});

    // Shows a window titled `title` at this rectangle that has no background and draws nothing, as a
    // program that maps its window and hangs leaves it; one per fixture.
    bool stillWindow(int x, int y, int width, int height, const QString& title);
    // The still window fills itself white.
    bool fillStillWindow();

  private:
    bool waitForLine(const QString& line);

    QProcess process_;
    bool started_ = false;
};

// A program installed on the machine (xterm, mousepad), started for one test and ended after it.
class InstalledProgram {
  public:
    InstalledProgram(const QString& program, const QStringList& arguments);
    ~InstalledProgram();
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;

    bool started() const { return started_; }
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }

  private:
    QProcess process_;
    bool started_ = false;
};

// The name the compositing manager of the session's screen gives the window that owns `_NET_WM_CM_S0`
// ("picom", "xcompmgr"), empty where it gives none; absent when none runs.
std::optional<std::string> compositingManager();
// Whether a compositing manager runs on the session's screen.
bool compositing();

// The session's screen with or without a compositing manager, for one test: when one is wanted and
// none runs, `program` is started with `arguments`, and waited for, until the object goes. A session
// that composites of its own (scripts/desktop-session --compositor) cannot be had without; `ready`
// tells.
class Compositor {
  public:
    explicit Compositor(bool wanted, const QString& program = "xcompmgr", const QStringList& arguments = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool ready() const { return compositing() == wanted_; }

  private:
    bool wanted_;
    QProcess process_;
};

// The environment of a fixture started as another application, showing no window until asked for a
// canvas: `id` is the desktop file its launcher names.
QProcessEnvironment launchedAs(const QString& id);

// Spins the event loop until `condition` holds or `seconds` pass; returns whether it held.
template <typename Condition> bool waitUntil(Condition condition, double seconds = 10);

// The session's accessibility switch (org.a11y.Status IsEnabled), as the desktop's settings keep it.
bool accessibilitySwitch();
// Sets it, as assistive programs and the desktop's settings do; false when the bus refused.
bool setAccessibilitySwitch(bool on);

// Runs `command` (e.g. xdotool) and waits for it; returns its standard output.
QString runTool(const QString& program, const QStringList& arguments);

// The frame, decorations included, of the shown window with this title, from the window manager.
std::optional<ostrel::Rect> frameOfWindow(const std::string& title);

// Whether the picture of the screen is the blank of a hidden window at this point of the screen (in
// its own coordinates), within what the lossy video changes.
bool isBlankAt(const ostrel::BGRAImage& picture, double x, double y);
// The same, in the middle of `frame`.
bool isBlankAt(const ostrel::BGRAImage& picture, const ostrel::Rect& frame);

} // namespace vesperline::desktoptest

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Condition> bool vesperline::desktoptest::waitUntil(Condition condition, double seconds) {
    QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
