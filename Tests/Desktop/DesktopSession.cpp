/*
 * Helpers for tests that run inside a real X11 desktop session. They start and end child processes
 * (the fixture, installed programs, a compositing manager) with bounded waits and a forced kill as
 * the last resort. They also read and set the accessibility switch over D-Bus, query X11 for the
 * compositing manager and window frames, and check pixels for the masker's fill. FixtureApp talks
 * over a line protocol: each command is written to its stdin, then its stdout is polled through
 * `waitUntil` for the matching confirmation line.
 */
#include "DesktopSession.h"

#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11WindowServer.h"
#include "Rules/FrameMasker.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <cstdlib>

namespace vesperline::desktoptest {

// Only the presence of the variable counts, not its value.
bool inDesktopSession() {
    return qEnvironmentVariableIsSet("VESPERLINE_DESKTOP_SESSION");
}

namespace {

// A Properties call on the accessibility bus object; `method` is "Get" or "Set".
QDBusMessage statusCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

} // namespace

bool accessibilitySwitch() {
    QDBusMessage get = statusCall(QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    // This blocks for up to 5 s. An error or timeout reply carries no arguments, so it reads as
    // off.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    // The Get reply wraps the bool in a D-Bus variant, so it is unwrapped twice.
    return !reply.arguments().isEmpty() && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool setAccessibilitySwitch(bool on) {
    QDBusMessage set = statusCall(QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(on));
    // Only a method-return reply counts as success; an error or timeout gives false.
    return QDBusConnection::sessionBus().call(set, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

FixtureApp::FixtureApp(const QProcessEnvironment& extra) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Extra variables override system ones of the same name.
    environment.insert(extra);
    process_.setProcessEnvironment(environment);
    // Stderr is forwarded, while stdout stays readable for the protocol lines.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(VESPERLINE_DESKTOP_FIXTURE), {});
    // `started_` needs both a start within 10 s and the "ready" line within the default wait.
    started_ = process_.waitForStarted(10000) && waitForLine(QStringLiteral("ready"));
}

FixtureApp::~FixtureApp() {
    if (process_.state() != QProcess::NotRunning) {
        // The fixture is first asked to quit through stdin; it is killed only if it has not exited
        // after 5 s.
        process_.write("quit\n");
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

bool FixtureApp::waitForLine(const QString& line) {
    return waitUntil([&] {
        // Non-matching lines are read and discarded, so a confirmation that arrives before the
        // wait begins is lost.
        while (process_.canReadLine()) {
            if (QString::fromUtf8(process_.readLine()).trimmed() == line) {
                return true;
            }
        }
        // Waiting 20 ms for data keeps the poll from spinning and lets the next line arrive.
        process_.waitForReadyRead(20);
        return false;
    });
}

bool FixtureApp::focus(const QString& field) {
    process_.write(("focus " + field + "\n").toUtf8());
    return waitForLine("focused " + field);
}

bool FixtureApp::swatch(int x, int y, int width, int height, const QString& colour) {
    process_.write(
        QStringLiteral("swatch %1 %2 %3 %4 %5\n").arg(x).arg(y).arg(width).arg(height).arg(colour).toUtf8());
    return waitForLine(QStringLiteral("swatched"));
}

bool FixtureApp::canvas(int x, int y, int width, int height, const QString& word, const QString& title,
                        const QString& windowClass) {
    // With a class, the command word becomes "classed <class>", which adds one token before the
    // coordinates.
    const QString command = windowClass.isEmpty() ? QStringLiteral("canvas") : "classed " + windowClass;
    process_.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(command)
                       .arg(x)
                       .arg(y)
                       .arg(width)
                       .arg(height)
                       .arg(word, title)
                       .toUtf8());
    return waitForLine(QStringLiteral("painted"));
}

bool FixtureApp::stillWindow(int x, int y, int width, int height, const QString& title) {
    process_.write(
        QStringLiteral("still %1 %2 %3 %4 %5\n").arg(x).arg(y).arg(width).arg(height).arg(title).toUtf8());
    return waitForLine(QStringLiteral("shown"));
}

bool FixtureApp::fillStillWindow() {
    process_.write("fill\n");
    return waitForLine(QStringLiteral("filled"));
}

InstalledProgram::InstalledProgram(const QString& program, const QStringList& arguments) {
    // Output goes straight to the test's channels; nothing is read back.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(program, arguments);
    started_ = process_.waitForStarted(10000);
}

InstalledProgram::~InstalledProgram() {
    if (process_.state() != QProcess::NotRunning) {
        // SIGTERM comes first, then a kill if the program is still running after 5 s.
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

std::optional<std::string> compositingManager() {
    const auto x11 = platform::X11Connection::open();
    if (!x11) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    // The compositing manager of screen 0 owns the selection `_NET_WM_CM_S0`; no owner means none
    // runs.
    const auto owner = platform::x11Reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, platform::internAtom(connection, "_NET_WM_CM_S0")),
        nullptr));
    if (!owner || owner->owner == XCB_NONE) {
        return std::nullopt;
    }
    // A manager whose window has no WM_NAME string gives an empty string but still counts as
    // running.
    return x11->stringProperty(x11->requestProperty(owner->owner, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
        .value_or(std::string());
}

bool compositing() {
    return compositingManager().has_value();
}

Compositor::Compositor(bool wanted, const QString& program, const QStringList& arguments) : wanted_(wanted) {
    // Nothing is started when a manager already runs or none is wanted; `process_` then stays not
    // running and the destructor does nothing.
    if (wanted && !compositing()) {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(program, arguments);
        if (process_.waitForStarted(10000)) {
            // The result is ignored; `ready()` reports whether compositing actually began within
            // 20 s.
            waitUntil([] { return compositing(); }, 20);
        }
    }
}

Compositor::~Compositor() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        process_.waitForFinished(5000);
        // Waits up to 10 s for the selection to be released, so the next test sees an uncomposited
        // screen.
        waitUntil([] { return !compositing(); }, 10);
    }
}

QProcessEnvironment launchedAs(const QString& id) {
    QProcessEnvironment environment;
    // For example, id "foo" names /usr/share/applications/foo.desktop.
    environment.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/" + id + ".desktop");
    environment.insert("VESPERLINE_FIXTURE_CANVAS_ONLY", "1");
    return environment;
}

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    // The wait's result is ignored; whatever was printed so far is returned, trimmed, or empty if
    // the tool never ran.
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

std::optional<ostrel::Rect> frameOfWindow(const std::string& title) {
    auto x11 = platform::X11Connection::open();
    // The first on-screen window whose title matches exactly wins.
    for (const platform::WindowServerWindow& window : platform::X11WindowServer(x11).onScreenWindows()) {
        if (window.title == title) {
            return window.frame;
        }
    }
    return std::nullopt;
}

bool isBlankAt(const ostrel::BGRAImage& picture, double x, double y) {
    // The session's screen is 1920 points wide; a stored picture may be narrower.
    const double scale = picture.width / 1920.0;
    const int column = static_cast<int>(x * scale);
    const int row = static_cast<int>(y * scale);
    // A point outside the picture counts as not blank.
    if (column < 0 || row < 0 || column >= picture.width || row >= picture.height) {
        return false;
    }
    // Four bytes per pixel; only the first three channels are compared, so alpha is ignored.
    const std::uint8_t* pixel = picture.row(row) + 4 * column;
    for (int channel = 0; channel < 3; ++channel) {
        // Each colour channel may differ from the fill by up to 12.
        if (std::abs(int(pixel[channel]) - int(ostrel::FrameMasker::fillPixel[channel])) > 12) {
            return false;
        }
    }
    return true;
}

bool isBlankAt(const ostrel::BGRAImage& picture, const ostrel::Rect& frame) {
    return isBlankAt(picture, frame.x + frame.width / 2, frame.y + frame.height / 2);
}

} // namespace vesperline::desktoptest
