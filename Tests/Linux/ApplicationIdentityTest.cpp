#include "Platform/Linux/ApplicationIdentity.h"
#include "Platform/Linux/DesktopFileApplications.h"
#include "Support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>

using namespace vesperline::platform;
using Ids = std::vector<std::string>;

namespace {

// Desktop files as the distribution installs them for the programs whose ids the tests use.
class ApplicationIdentityTest : public ::testing::Test {
  protected:
    testsupport::TemporaryDirectory data;

    void install(const std::string& id, const std::string& keys) {
        std::filesystem::create_directories(data.path() / "applications");
        std::ofstream(data.path() / "applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\n"
            << keys;
    }

    void SetUp() override {
        install("libreoffice-writer",
                "Name=LibreOffice Writer\nExec=libreoffice --writer %U\n"
                "StartupWMClass=libreoffice-writer\nCategories=Office;WordProcessor;\n");
        install("libreoffice-calc", "Name=LibreOffice Calc\nExec=libreoffice --calc %U\n"
                                    "StartupWMClass=libreoffice-calc\n");
        install("xfce4-terminal", "Name=Xfce Terminal\nExec=xfce4-terminal\nCategories=GTK;System;\n");
        install("org.gnome.Epiphany",
                "Name=Web\nExec=epiphany %U\nCategories=Network;GNOME;GTK;WebBrowser;\n");
        install("org.gnome.TextEditor", "Name=Text Editor\nExec=gnome-text-editor %U\n");
        install("org.example.Sandboxed",
                "Name=Sandboxed\nExec=/usr/bin/flatpak run --branch=stable org.example.Sandboxed\n");
        install("org.example.Other",
                "Name=Other\nExec=/usr/bin/flatpak run --branch=stable org.example.Other\n");
        install("org.example.Launched", "Name=Launched\nExec=env LANG=C GDK_BACKEND=x11 launched-app\n");
        install("org.kde.okular", "Name=Okular\nExec=okular %U\n");
        install("firefox", "Name=Firefox\nExec=/usr/lib/firefox/firefox %u\nStartupWMClass=firefox\n");
        install("org.mozilla.firefox", "Name=Firefox\nExec=/usr/bin/flatpak run org.mozilla.firefox\n");
        install("org.example.Suite", "Name=Suite\nExec=/usr/bin/flatpak run org.example.Suite\n");
        install("org.example.Suite.sheets", "Name=Suite Sheets\nExec=/usr/bin/flatpak run org.example.Suite "
                                            "--sheets\nStartupWMClass=suite-sheets\n");
    }
};

} // namespace

TEST_F(ApplicationIdentityTest, AWindowResolvesToTheDesktopFileWhicheverIdItOffers) {
    // One office process, started from the writer's desktop file, shows both of these windows.
    const ApplicationIdentity::ProcessFacts office{"/usr/share/applications/libreoffice-writer.desktop",
                                                   std::nullopt, "soffice.bin"};
    DesktopFileApplications installed({data.path()}, "");
    const struct {
        const char* what;
        ApplicationIdentity::WindowFacts window;
        ApplicationIdentity::ProcessFacts process;
        std::optional<std::string> id;
        std::optional<std::string> name;
        Ids otherIDs;
        bool known;
    } cases[] = {
        {"LibreOffice's GTK id names no desktop file; its window class does",
         {"org.libreoffice", std::nullopt, "libreoffice", "libreoffice-writer"},
         {std::nullopt, std::nullopt, "soffice.bin"},
         "libreoffice-writer",
         "LibreOffice Writer",
         {"org.libreoffice", "libreoffice", "soffice.bin"},
         true},
        {"one process, its writer window",
         {"org.libreoffice", std::nullopt, "libreoffice", "libreoffice-writer"},
         office,
         "libreoffice-writer",
         "LibreOffice Writer",
         {"org.libreoffice", "libreoffice", "soffice.bin"},
         true},
        {"the same process, its spreadsheet window: its own class before the process's desktop file, "
         "which names another application",
         {"org.libreoffice", std::nullopt, "libreoffice", "libreoffice-calc"},
         office,
         "libreoffice-calc",
         "LibreOffice Calc",
         {"org.libreoffice", "libreoffice", "soffice.bin"},
         true},
        {"a window with only WM_CLASS, of a process that cannot be read",
         {std::nullopt, std::nullopt, std::nullopt, "libreoffice-calc"},
         {},
         "libreoffice-calc",
         "LibreOffice Calc",
         {},
         true},
        {"the desktop file a Qt window names",
         {std::nullopt, "org.kde.okular", "okular", "okular"},
         {std::nullopt, std::nullopt, "okular"},
         "org.kde.okular",
         "Okular",
         {"okular"},
         true},
        {"in a Flatpak sandbox, a window class that an application installed outside it has",
         {std::nullopt, std::nullopt, "Navigator", "firefox"},
         {std::nullopt, "org.mozilla.firefox", "firefox"},
         "org.mozilla.firefox",
         "Firefox",
         {"Navigator"},
         true},
        {"in a Flatpak sandbox, a window class of one of the sandbox's own desktop files",
         {std::nullopt, std::nullopt, "suite", "suite-sheets"},
         {std::nullopt, "org.example.Suite", "suite"},
         "org.example.Suite.sheets",
         "Suite Sheets",
         {"suite-sheets", "suite"},
         true},
        {"the window class in another letter case than the desktop file",
         {std::nullopt, std::nullopt, "xfce4-terminal", "Xfce4-terminal"},
         {std::nullopt, std::nullopt, "xfce4-terminal"},
         "xfce4-terminal",
         "Xfce Terminal",
         {"Xfce4-terminal"},
         true},
        {"before GTK names the application: the program Exec starts",
         {std::nullopt, std::nullopt, "gnome-text-editor", "Gnome-text-editor"},
         {std::nullopt, std::nullopt, "gnome-text-editor"},
         "org.gnome.TextEditor",
         "Text Editor",
         {"Gnome-text-editor", "gnome-text-editor"},
         true},
        {"after GTK names it on the window",
         {"org.gnome.TextEditor", std::nullopt, "gnome-text-editor", "Gnome-text-editor"},
         {std::nullopt, std::nullopt, "gnome-text-editor"},
         "org.gnome.TextEditor",
         "Text Editor",
         {"Gnome-text-editor", "gnome-text-editor"},
         true},
        {"a Flatpak sandbox's id; the program many of them start names none",
         {std::nullopt, std::nullopt, "sandboxed", "Sandboxed"},
         {std::nullopt, "org.example.Sandboxed", "flatpak"},
         "org.example.Sandboxed",
         "Sandboxed",
         {"Sandboxed", "sandboxed", "flatpak"},
         true},
        {"the program past env and its settings",
         {},
         {std::nullopt, std::nullopt, "launched-app"},
         "org.example.Launched",
         "Launched",
         {"launched-app"},
         true},
        {"the desktop file a launcher started it from",
         {std::nullopt, std::nullopt, std::nullopt, "Anything"},
         {"/usr/share/applications/org.gnome.Epiphany.desktop", std::nullopt, "epiphany"},
         "org.gnome.Epiphany",
         "Web",
         {"Anything", "epiphany"},
         true},
        {"nothing installed: the GTK id, else the window class",
         {"org.example.Unknown", std::nullopt, "unknown", "Unknown"},
         {std::nullopt, std::nullopt, "unknown-bin"},
         "org.example.Unknown",
         "Unknown",
         {"Unknown", "unknown", "unknown-bin"},
         false},
        {"nothing installed: the window's GTK id before the process's desktop file",
         {"org.example.Draw", std::nullopt, "suite", "suite-draw"},
         {"/opt/suite/org.example.Write.desktop", std::nullopt, "suite-bin"},
         "org.example.Draw",
         "suite-draw",
         {"suite-draw", "suite", "org.example.Write", "suite-bin"},
         false},
        {"nothing installed, no desktop-file id offered",
         {std::nullopt, std::nullopt, "unknown", "Unknown"},
         {std::nullopt, std::nullopt, "unknown-bin"},
         "Unknown",
         "Unknown",
         {"unknown", "unknown-bin"},
         false},
    };
    for (const auto& c : cases) {
        const RunningApplication application =
            ApplicationIdentity::resolve(42, c.window, c.process, installed);
        EXPECT_EQ(application.pid, 42) << c.what;
        EXPECT_EQ(application.bundleID, c.id) << c.what;
        EXPECT_EQ(application.name, c.name) << c.what;
        EXPECT_EQ(application.otherIDs, c.otherIDs) << c.what;
        EXPECT_EQ(application.desktopFileKnown, c.known) << c.what;
    }
}

TEST_F(ApplicationIdentityTest, ABrowserIsKnownByWhatItsDesktopFileSays) {
    install("by-category", "Categories=Network;WebBrowser;\n");
    install("by-scheme", "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
    install("https-only", "MimeType=x-scheme-handler/https;\n");
    install("viewer", "Categories=Graphics;Viewer;\nMimeType=text/html;\n");
    install("browser-tools", "Categories=Development;WebBrowserTools;\n");
    DesktopFileApplications installed({data.path()}, "");
    const std::pair<const char*, bool> cases[] = {
        {"org.gnome.Epiphany", true}, {"by-category", true}, {"by-scheme", true},
        {"https-only", false},        {"viewer", false},     {"browser-tools", false},
        {"xfce4-terminal", false},
    };
    for (const auto& [id, browser] : cases) {
        const auto application = installed.application(id);
        ASSERT_TRUE(application) << id;
        EXPECT_EQ(application->webBrowser, browser) << id;
    }
    // The resolved application carries it.
    const RunningApplication web = ApplicationIdentity::resolve(
        7, {"org.gnome.Epiphany", std::nullopt, "epiphany", "Epiphany"}, {}, installed);
    EXPECT_TRUE(web.webBrowser);
}

TEST(ApplicationIdentity, ABrowserStartedForPrivateBrowsingIsToldByItsCommandLine) {
    const std::pair<Ids, bool> cases[] = {
        {{"epiphany", "--incognito-mode", "about:blank"}, true},
        {{"/usr/bin/epiphany", "-i"}, true},
        {{"epiphany", "--private-instance"}, true},
        {{"/usr/lib/chromium/chromium", "--incognito"}, true},
        {{"firefox-esr", "--private-window", "https://example.org"}, true},
        {{"firefox-esr", "--private-window=https://example.org"}, true},
        {{"firefox", "-private"}, true},
        {{"/usr/bin/falkon", "--private-browsing"}, true},
        {{"epiphany", "https://example.org/--incognito"}, false},
        {{"firefox", "-p", "work"}, false}, // a profile, not private browsing
        {{"editor", "--", "--incognito"}, false},
        {{"--incognito"}, false}, // the program itself
        {{}, false},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(ApplicationIdentity::startedForPrivateBrowsing(arguments), expected)
            << (arguments.empty() ? "" : arguments.back());
    }
}

TEST(ApplicationIdentity, ALaunchersDesktopFileCountsOnlyForTheProcessItLaunched) {
    const auto factsOf = [](const QString& script, const QProcessEnvironment& environment) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start("sh", {"-c", script, "sh", "--incognito-mode"});
        EXPECT_TRUE(process.waitForStarted());
        // The script announces that its environment is set, then waits for its input to end.
        EXPECT_TRUE(process.waitForReadyRead());
        const auto facts = ApplicationIdentity::processFacts(static_cast<std::int32_t>(process.processId()));
        process.closeWriteChannel();
        process.waitForFinished();
        return facts;
    };
    // Built-ins only: the shell stays the process looked at.
    const QString waitsForItsInput = "echo ready; read -r line; exit 0";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/org.example.Launcher.desktop");
    environment.insert("FLATPAK_ID", "org.example.Sandboxed");
    environment.insert("GIO_LAUNCHED_DESKTOP_FILE_PID", "1");
    // Inherited from the process the launcher started.
    const auto inherited = factsOf(waitsForItsInput, environment);
    EXPECT_EQ(inherited.desktopFile, std::nullopt);
    EXPECT_EQ(inherited.flatpakID, "org.example.Sandboxed");
    EXPECT_EQ(inherited.executableName, "dash");
    EXPECT_TRUE(inherited.startedPrivate);
    environment.remove("GIO_LAUNCHED_DESKTOP_FILE_PID");
    const auto launched = factsOf(
        "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec sh -c '" + waitsForItsInput + "'", environment);
    EXPECT_EQ(launched.desktopFile, "/usr/share/applications/org.example.Launcher.desktop");
    EXPECT_FALSE(launched.startedPrivate);
}
