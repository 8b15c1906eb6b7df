#include "WindowManagerSwitch.h"

#include "DesktopSession.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <fstream>
#include <stdexcept>

namespace vesperline::desktoptest {

namespace {

struct WindowManager {
    const char* program;
    QStringList arguments;
    // It takes the place of a running window manager that gives way (ICCCM's WM_S0 selection).
    bool replaces;
    // It ends when another one takes its place that way.
    bool givesWay;
    // What asks it to end; a signal ends one without.
    QString exitProgram;
    QStringList exitArguments;
};

const WindowManager& windowManager(const QString& program) {
    static const WindowManager known[] = {
        {"openbox", {"--replace", "--sm-disable"}, true, true, "openbox", {"--exit"}},
        {"icewm", {"--replace"}, true, true, {}, {}},
        // Fluxbox neither takes a running window manager's place nor gives way to another. Ended by a
        // signal, it may hang in the handler with the X server held; it ends when asked as its remote
        // control asks.
        {"fluxbox", {}, false, false, "fluxbox-remote", {"Exit"}},
    };
    for (const WindowManager& manager : known) {
        if (program == QLatin1String(manager.program)) {
            return manager;
        }
    }
    throw std::invalid_argument("no window manager named " + program.toStdString());
}

} // namespace

WindowManagerSwitch::WindowManagerSwitch(std::filesystem::path home) : home_(std::move(home)) {
    // Fluxbox takes its remote control's requests only when allowed.
    std::filesystem::create_directories(home_ / ".fluxbox");
    std::ofstream(home_ / ".fluxbox" / "init") << "session.screen0.allowRemoteActions: true\n";
}

WindowManagerSwitch::~WindowManagerSwitch() {
    if (current_ != QLatin1String("openbox")) {
        EXPECT_TRUE(switchTo(QStringLiteral("openbox"))) << "openbox is back for the tests that follow";
    }
}

bool WindowManagerSwitch::switchTo(const QString& program) {
    if (program == current_) {
        // The session's own may be restarting after a test before.
        return waitUntil([&] { return runs(program); }, 10);
    }
    const WindowManager& next = windowManager(program);
    std::unique_ptr<QProcess> replaced = std::move(started_);
    const WindowManager& running = windowManager(current_);
    if (!next.replaces || !running.givesWay) {
        if (!running.exitProgram.isEmpty()) {
            runTool(running.exitProgram, running.exitArguments);
        } else if (replaced) {
            replaced->terminate();
        }
        if (!waitUntil([&] { return !runningName(); }, 10)) {
            return false;
        }
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home_.string()));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(QString::fromLatin1(next.program));
    process->setArguments(next.arguments);
    if (program == QLatin1String("openbox")) {
        process->startDetached();
    } else {
        process->start();
        started_ = std::move(process);
    }
    current_ = program;
    const bool serves = waitUntil([&] { return runs(program); }, 30);
    return serves &&
           (!replaced || replaced->state() == QProcess::NotRunning || replaced->waitForFinished(10000));
}

std::optional<std::string> WindowManagerSwitch::runningName() const {
    if (!x11_) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> check = x11_->cardinalProperty(
        x11_->requestProperty(x11_->root(), x11_->ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 1));
    if (!check || *check == XCB_NONE) {
        return std::nullopt;
    }
    // The property outlives the window manager that set it; its window does not.
    return x11_->stringProperty(
        x11_->requestProperty(*check, x11_->ewmh()->_NET_WM_NAME, x11_->ewmh()->UTF8_STRING));
}

bool WindowManagerSwitch::runs(const QString& program) const {
    const std::optional<std::string> name = runningName();
    return name && QString::fromStdString(*name).startsWith(program, Qt::CaseInsensitive);
}

} // namespace vesperline::desktoptest
