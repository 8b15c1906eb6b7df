#include "Platform/Linux/ApplicationIdentity.h"
#include "Platform/Linux/DesktopFileApplications.h"
#include "Support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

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
        // Two files start the same program; the window class is the last part of one's id.
        install("org.kde.konqueror",
                "Name=Konqueror\nExec=konqueror %u\nCategories=Qt;KDE;Network;WebBrowser;\n");
        install("konqbrowser", "Name=Konqueror\nExec=konqueror\nNoDisplay=true\n");
        // Installed, but left out of the menus.
        install("gcr-prompter", "Name=Access Prompt\nExec=/usr/libexec/gcr-prompter\nNoDisplay=true\n");
        install("python3.11",
                "Name=Python (v3.11)\nExec=/usr/bin/python3.11\nTerminal=true\nNoDisplay=true\n");
        install("org.example.Tasks", "Name=Tasks\nExec=/usr/bin/python3 /usr/share/tasks/tasks.py\n"
                                     "StartupWMClass=tasks\n");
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
        {"in a Flatpak sandbox, a window class of one of the sandbox's own desktop files; its instance is "
         "the last part of another's id",
         {std::nullopt, std::nullopt, "suite", "suite-sheets"},
         {std::nullopt, "org.example.Suite", "suite"},
         "org.example.Suite.sheets",
         "Suite Sheets",
         {"suite-sheets"},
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
         {"org.example.Draw", std::nullopt, "draw", "suite-draw"},
         {"/opt/suite/org.example.Write.desktop", std::nullopt, "suite-bin"},
         "org.example.Draw",
         "suite-draw",
         {"suite-draw", "draw", "org.example.Write", "suite-bin"},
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

TEST_F(ApplicationIdentityTest, AWindowIsNamedAsTheDesktopNamesItNeverByAnInterpreter) {
    DesktopFileApplications installed({data.path()}, "");
    using Window = ApplicationIdentity::WindowFacts;
    using Process = ApplicationIdentity::ProcessFacts;
    const Process python{std::nullopt, std::nullopt, "python3.11"};
    const struct {
        const char* what;
        Window window;
        Process process;
        std::optional<std::string> id;
        std::optional<std::string> name;
        Ids otherIDs;
    } cases[] = {
        {"a desktop file found by the window class, the last part of its id; the other file that starts "
         "the same program is left out of the menus",
         {std::nullopt, std::nullopt, "konqueror", "konqueror", "example.org - Konqueror"},
         {std::nullopt, std::nullopt, "konqueror"},
         "org.kde.konqueror",
         "Konqueror",
         {"konqueror"}},
        {"a desktop file the menus leave out names nothing: the title does",
         {"org.gnome.keyring.SystemPrompter", std::nullopt, "gcr-prompter", "Gcr-prompter", "Unlock Keyring"},
         {std::nullopt, std::nullopt, "gcr-prompter"},
         "gcr-prompter",
         "Unlock Keyring",
         {"org.gnome.keyring.SystemPrompter", "Gcr-prompter"}},
        {"a Python program with a desktop file, found by its window class",
         {std::nullopt, std::nullopt, "tasks", "Tasks", "Today - Tasks"},
         python,
         "org.example.Tasks",
         "Tasks",
         {"Tasks", "tasks", "python3.11"}},
        {"a Python program without one: its title; the interpreter's own desktop file names nothing",
         {std::nullopt, std::nullopt, "scan.py", "Tk", "Scanner 2.0"},
         python,
         "Tk",
         "Scanner 2.0",
         {"scan.py", "python3.11"}},
        {"a Python program without desktop file or title: its class",
         {std::nullopt, std::nullopt, "scan.py", "Tk"},
         {std::nullopt, std::nullopt, "python3"},
         "Tk",
         "Tk",
         {"scan.py", "python3"}},
        {"a shell script's window with nothing but its process",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Backup running"},
         {std::nullopt, std::nullopt, "bash"},
         std::nullopt,
         "Backup running",
         {"bash"}},
        {"no desktop file, no title: the window class, then the program",
         {std::nullopt, std::nullopt, "unknown", "Unknown"},
         {std::nullopt, std::nullopt, "unknown-bin"},
         "Unknown",
         "Unknown",
         {"unknown", "unknown-bin"}},
    };
    for (const auto& c : cases) {
        const RunningApplication application =
            ApplicationIdentity::resolve(42, c.window, c.process, installed);
        EXPECT_EQ(application.bundleID, c.id) << c.what;
        EXPECT_EQ(application.name, c.name) << c.what;
        EXPECT_EQ(application.otherIDs, c.otherIDs) << c.what;
    }
    const Process bare{std::nullopt, std::nullopt, "unknown-bin"};
    EXPECT_EQ(ApplicationIdentity::resolve(42, {}, bare, installed).name, "unknown-bin")
        << "a program that is no interpreter names itself when nothing else does";
}

TEST_F(ApplicationIdentityTest, ADialogWhoseOwnIdsNameNothingIsTheApplicationOfItsWindow) {
    DesktopFileApplications installed({data.path()}, "");
    // LibreOffice's dialogs carry "soffice" whichever of its applications shows them.
    const ApplicationIdentity::WindowFacts dialog{std::nullopt, std::nullopt, "soffice", "Soffice",
                                                  "Tip of the Day"};
    const ApplicationIdentity::ProcessFacts office{std::nullopt, std::nullopt, "soffice.bin"};
    const RunningApplication calc = ApplicationIdentity::resolve(
        42,
        {"org.libreoffice", std::nullopt, "libreoffice", "libreoffice-calc", "notes.fods - LibreOffice Calc"},
        office, installed);
    ASSERT_TRUE(calc.desktopFileKnown);
    const RunningApplication ofCalc = ApplicationIdentity::resolve(42, dialog, office, installed, calc);
    EXPECT_EQ(ofCalc.bundleID, "libreoffice-calc");
    EXPECT_EQ(ofCalc.name, "LibreOffice Calc");
    EXPECT_TRUE(ofCalc.desktopFileKnown);
    EXPECT_EQ(ofCalc.otherIDs, (Ids{"Soffice", "soffice", "soffice.bin"}));
    // Without its window, or with a window of another process, it is named by its title.
    RunningApplication otherProcess = calc;
    otherProcess.pid = 7;
    for (const std::optional<RunningApplication>& owner :
         {std::optional<RunningApplication>(), std::optional(otherProcess)}) {
        const RunningApplication alone = ApplicationIdentity::resolve(42, dialog, office, installed, owner);
        EXPECT_EQ(alone.bundleID, "Soffice");
        EXPECT_EQ(alone.name, "Tip of the Day");
        EXPECT_FALSE(alone.desktopFileKnown);
    }
    // Its own ids come first: a dialog that names its application is that one's.
    const RunningApplication writerDialog = ApplicationIdentity::resolve(
        42, {std::nullopt, std::nullopt, "libreoffice", "libreoffice-writer", "Word Count"}, office,
        installed, calc);
    EXPECT_EQ(writerDialog.name, "LibreOffice Writer");
}

TEST(ApplicationIdentity, InterpretersAreKnownByTheirNamesVersionedOrNot) {
    for (const char* name :
         {"python3.11", "python3", "python", "pypy3", "perl", "perl5.36.0", "ruby3.1", "node", "nodejs",
          "java", "sh", "bash", "dash", "wish8.6", "gjs-console", "lua5.4"}) {
        EXPECT_TRUE(ApplicationIdentity::isInterpreter(name)) << name;
    }
    for (const char* name : {"soffice.bin", "firefox-esr", "python-gui", "shotwell", "javac", "bash-like",
                             "node-red", "3.11", "", "konqueror"}) {
        EXPECT_FALSE(ApplicationIdentity::isInterpreter(name)) << name;
    }
}

TEST(ApplicationIdentity, AProcessOfThisProgramIsToldByItsExecutable) {
    EXPECT_TRUE(ApplicationIdentity::processFacts(static_cast<std::int32_t>(getpid())).runsThisProgram);
    QProcess other;
    other.start("sh", {"-c", "echo ready; read -r line"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(other.waitForReadyRead());
    EXPECT_FALSE(
        ApplicationIdentity::processFacts(static_cast<std::int32_t>(other.processId())).runsThisProgram);
    other.closeWriteChannel();
    other.waitForFinished();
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
