#include "RealPrograms.h"

#include "DesktopSession.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <fstream>

#include <unistd.h>

namespace vesperline::desktoptest {

namespace {

// A proxy that nobody serves: an address that is not loopback goes nowhere.
const QString deadProxy = QStringLiteral("127.0.0.1:9");

// Preferences of a fresh Firefox profile: no first-run or update pages, no telemetry, no remote
// settings, no prefetching, no saving of passwords, and every address but loopback to the dead proxy.
constexpr const char* firefoxPreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("signon.rememberSignons", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.search.update", false);
user_pref("browser.newtabpage.activity-stream.feeds.section.topstories", false);
user_pref("browser.newtabpage.activity-stream.feeds.topsites", false);
user_pref("browser.topsites.contile.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("media.gmp-manager.url", "");
user_pref("signon.rememberSignons", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.no_proxies_on", "localhost, 127.0.0.1, 127.0.0.2");
)";

} // namespace

RealPrograms::RealPrograms(std::filesystem::path home)
    : home_(std::move(home)), firefoxProfile_(home_ / "firefox-profile") {
    std::filesystem::create_directories(firefoxProfile_);
    std::ofstream(firefoxProfile_ / "user.js") << firefoxPreferences;
}

RealPrograms::~RealPrograms() {
    // Each program with the processes it started (LibreOffice's launcher scripts leave its own process
    // behind them).
    std::vector<pid_t> groups;
    for (auto& process : processes_) {
        if (const auto group = static_cast<pid_t>(process->processId()); group > 0) {
            groups.push_back(group);
            ::kill(-group, SIGTERM);
        }
    }
    for (auto& process : processes_) {
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    for (const pid_t group : groups) {
        ::kill(-group, SIGKILL);
    }
}

QStringList RealPrograms::missing() {
    QStringList missing;
    for (const QString program :
         {"firefox-esr", "chromium", "epiphany", "dillo",    "qutebrowser", "falkon",      "netsurf-gtk",
          "links2",      "lowriter", "localc",   "mousepad", "xterm",       "pinentry-qt", "ssh-askpass",
          "tint2",       "lxpanel",  "icewm",    "fluxbox",  "zenity",      "rofi",        "jgmenu"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            missing << program;
        }
    }
    return missing;
}

QProcessEnvironment RealPrograms::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fresh home: nothing of the machine's user, and nothing left behind for them.
    environment.insert("HOME", QString::fromStdString(home_.string()));
    environment.insert("MOZ_CRASHREPORTER_DISABLE", "1");
    environment.remove("QT_QPA_PLATFORM");
    // What the session sets for the tests' own programs; a user's desktop has none of it.
    environment.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    environment.remove("NO_AT_BRIDGE");
    // The web engine of Qt (Falkon's) refuses to run as root in its sandbox.
    if (::geteuid() == 0) {
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Programs that take the desktop's proxy (GNOME Web, Falkon) reach nothing beyond the loopback
    // network.
    environment.insert("http_proxy", "http://" + deadProxy);
    environment.insert("https_proxy", "http://" + deadProxy);
    environment.insert("no_proxy", "localhost,127.0.0.1,127.0.0.2");
    return environment;
}

QProcess& RealPrograms::start(const QString& program, const QStringList& arguments) {
    return start(program, arguments, environment());
}

QProcess& RealPrograms::start(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(program, arguments);
    process->waitForStarted(10000);
    processes_.push_back(std::move(process));
    return *processes_.back();
}

void RealPrograms::firefox(const QString& url, bool privateWindow) {
    QStringList arguments{"--profile", QString::fromStdString(firefoxProfile_.string())};
    if (firefoxRunning_) {
        handOver("firefox-esr", arguments << (privateWindow ? "--private-window" : "--new-window") << url);
        return;
    }
    arguments << (privateWindow ? QStringList{"--private-window", url} : QStringList{url});
    start("firefox-esr", arguments);
    firefoxRunning_ = true;
}

void RealPrograms::firefoxTab(const QString& url) {
    handOver("firefox-esr",
             {"--profile", QString::fromStdString(firefoxProfile_.string()), "--new-tab", url});
}

void RealPrograms::handOver(const QString& program, const QStringList& arguments) {
    // The running instance opens the window; this process ends at once.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.setProcessEnvironment(environment());
    second.start(program, arguments);
    second.waitForFinished(20000);
}

void RealPrograms::chromium(const QString& url, const QStringList& flags) {
    QStringList arguments{"--user-data-dir=" + QString::fromStdString((home_ / "chromium-profile").string()),
                          "--no-first-run",
                          "--no-default-browser-check",
                          "--disable-background-networking",
                          "--disable-component-update",
                          "--disable-sync",
                          "--disable-default-apps",
                          "--password-store=basic",
                          "--proxy-server=" + deadProxy};
    arguments << flags << url;
    // Its sandbox refuses to run as root.
    if (::geteuid() == 0) {
        arguments.prepend("--no-sandbox");
    }
    start("chromium", arguments);
}

void RealPrograms::epiphany(const QString& url, bool incognito) {
    if (incognito) {
        start("epiphany", {"--incognito-mode", url});
        return;
    }
    const QStringList arguments{"--profile=" + QString::fromStdString((home_ / "epiphany-profile").string())};
    if (epiphanyRunning_) {
        handOver("epiphany", QStringList(arguments) << "--new-window" << url);
        return;
    }
    start("epiphany", QStringList(arguments) << url);
    epiphanyRunning_ = true;
}

void RealPrograms::dillo(const QString& url) {
    start("dillo", {url});
}

void RealPrograms::falkon(const QString& url, bool privateWindow) {
    // Its profile (and the session it restores) lies in the desktop's settings folder, which the session
    // shares between tests: a fresh one under `home`. It reads nothing else there.
    QProcessEnvironment fresh = environment();
    fresh.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / ".config").string()));
    start("falkon", privateWindow ? QStringList{"--private-browsing", url} : QStringList{url}, fresh);
}

void RealPrograms::netsurf(const QString& url) {
    start("netsurf-gtk", {url});
}

void RealPrograms::links(const QString& url) {
    start("links2", {"-g", url});
}

void RealPrograms::qutebrowser(const QString& url, bool privateWindow) {
    const std::filesystem::path profile = home_ / "qutebrowser";
    // Its own proxy setting follows the environment's, which reaches nothing beyond the loopback network.
    QStringList arguments{"--basedir", QString::fromStdString(profile.string()), "-s", "content.proxy",
                          "system"};
    // Its web engine's sandbox refuses to run as root.
    if (::geteuid() == 0) {
        arguments.append({"--qt-flag", "no-sandbox"});
    }
    if (qutebrowserRunning_) {
        handOver("qutebrowser",
                 arguments << "--target" << (privateWindow ? "private-window" : "window") << url);
        return;
    }
    // The quick start page it opens on its first start is a page of the internet.
    std::filesystem::create_directories(profile / "data");
    std::ofstream(profile / "data" / "state") << "[general]\nquickstart-done = 1\n";
    if (privateWindow) {
        arguments.append({"--target", "private-window"});
    }
    start("qutebrowser", arguments << url);
    qutebrowserRunning_ = true;
}

void RealPrograms::office(const QString& launcher, const std::filesystem::path& file) {
    const std::filesystem::path profile = home_ / "libreoffice";
    if (!std::filesystem::exists(profile / "user" / "registrymodifications.xcu")) {
        std::filesystem::create_directories(profile / "user");
        std::ofstream(profile / "user" / "registrymodifications.xcu")
            << R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
)";
    }
    // A second start with the same profile hands the file to the running LibreOffice and ends.
    start(launcher, {"--norestore", "--nologo",
                     "-env:UserInstallation=file://" + QString::fromStdString(profile.string()),
                     QString::fromStdString(file.string())});
}

void RealPrograms::writer(const std::filesystem::path& file) {
    office("lowriter", file);
}

void RealPrograms::calc(const std::filesystem::path& file) {
    office("localc", file);
}

void RealPrograms::mousepad(const std::filesystem::path& file) {
    start("mousepad", {QString::fromStdString(file.string())});
}

void RealPrograms::xterm(const QString& title, int columns, int rows, int x, int y) {
    start("xterm",
          {"-T", title, "-geometry", QStringLiteral("%1x%2+%3+%4").arg(columns).arg(rows).arg(x).arg(y),
           "-bg", "white", "-fg", "black", "-fa", "DejaVu Sans Mono", "-fs", "14"});
}

void RealPrograms::pinentry(const QString& title, const QString& description) {
    QProcess& process = start("pinentry-qt", {});
    // Its protocol, as GnuPG speaks it; the dialog shows at GETPIN and stays until answered.
    process.write(QStringLiteral("SETTITLE %1\nSETDESC %2\nSETPROMPT Passphrase:\nGETPIN\n")
                      .arg(title, description)
                      .toUtf8());
    process.waitForBytesWritten(5000);
}

void RealPrograms::sshAskpass(const QString& prompt) {
    start("ssh-askpass", {prompt});
}

void RealPrograms::zenityPassword(const QString& title) {
    start("zenity", {"--password", "--title", title});
}

void RealPrograms::rofiWindowList(bool normalWindow) {
    // At the bottom right of the screen, clear of the windows the tests open.
    QStringList arguments{
        "-show",     "window", "-font",      "DejaVu Sans Mono 16",
        "-location", "5",      "-theme-str", "window { width: 900px; } listview { lines: 5; }"};
    if (normalWindow) {
        arguments << "-normal-window";
    }
    start("rofi", arguments);
}

void RealPrograms::jgmenu(const QStringList& items) {
    QProcess& process = start("jgmenu", {"--simple", "--at-pointer"});
    for (const QString& item : items) {
        process.write((item + ",true\n").toUtf8());
    }
    process.closeWriteChannel();
}

void RealPrograms::tint2TaskList() {
    const std::filesystem::path config = home_ / "tint2rc";
    // A background is defined by the lines from its `rounded`; it is the first, numbered 1.
    std::ofstream(config) << R"(rounded = 0
border_width = 0
background_color = #ffffff 100
border_color = #000000 0
panel_items = T
panel_size = 100% 44
panel_position = bottom center horizontal
panel_layer = top
panel_background_id = 1
disable_transparency = 1
taskbar_mode = single_desktop
task_text = 1
task_icon = 0
task_centered = 0
task_tooltip = 0
task_maximum_size = 460 44
task_padding = 6 2 4
task_background_id = 1
task_active_background_id = 1
task_iconified_background_id = 1
task_font = DejaVu Sans 14
task_font_color = #000000 100
task_active_font_color = #000000 100
task_iconified_font_color = #000000 100
)";
    start("tint2", {"-c", QString::fromStdString(config.string())});
}

void RealPrograms::lxpanel() {
    start("lxpanel", {"--profile", "default"});
}

namespace {

// The title as a regular expression that matches it alone.
QString exactly(const QString& title) {
    QString pattern;
    for (const QChar c : title) {
        if (QStringLiteral(".^$*+?()[]{}|\\").contains(c)) {
            pattern += '\\';
        }
        pattern += c;
    }
    return "^" + pattern + "$";
}

} // namespace

unsigned long windowNamed(const QString& title, double seconds) {
    unsigned long window = 0;
    waitUntil(
        [&] {
            const QStringList found =
                runTool("xdotool", {"search", "--onlyvisible", "--name", exactly(title)})
                    .split('\n', Qt::SkipEmptyParts);
            window = found.isEmpty() ? 0 : found.first().toULong();
            return window != 0;
        },
        seconds);
    return window;
}

unsigned long windowOfClass(const QString& windowClass, double seconds) {
    unsigned long window = 0;
    waitUntil(
        [&] {
            const QStringList found =
                runTool("xdotool", {"search", "--onlyvisible", "--class", exactly(windowClass)})
                    .split('\n', Qt::SkipEmptyParts);
            window = found.isEmpty() ? 0 : found.first().toULong();
            return window != 0;
        },
        seconds);
    return window;
}

std::optional<ostrel::Rect> placeOf(unsigned long window) {
    static const QRegularExpression place(
        QStringLiteral(R"(Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+))"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch said =
        place.match(runTool("xdotool", {"getwindowgeometry", QString::number(window)}));
    if (!said.hasMatch()) {
        return std::nullopt;
    }
    return ostrel::Rect{said.captured(1).toDouble(), said.captured(2).toDouble(), said.captured(3).toDouble(),
                        said.captured(4).toDouble()};
}

void placeInFront(unsigned long window, int x, int y, int width, int height) {
    const QString id = QString::number(window);
    // A window the program opens maximised (LibreOffice does, as it was last left) takes no other size
    // until the window manager is asked to leave that state.
    runTool("wmctrl", {"-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"});
    runTool("xdotool", {"windowsize", id, QString::number(width), QString::number(height)});
    runTool("xdotool", {"windowmove", id, QString::number(x), QString::number(y)});
    // The window manager places the frame; the client's size is what was asked for.
    const QString size = QStringLiteral("Geometry: %1x%2").arg(width).arg(height);
    waitUntil([&] { return runTool("xdotool", {"getwindowgeometry", id}).contains(size); }, 5);
    bringToFront(window);
}

void bringToFront(unsigned long window) {
    runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
}

} // namespace vesperline::desktoptest
