// A browser's start changed through the user's own copy of its desktop file, over real folders.
#include "Platform/Linux/DesktopFileAccessibilityLaunch.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopFileApplications.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace vesperline::platform {
namespace {

using State = BrowserAccessibilityLaunch::State;
namespace fs = std::filesystem;

constexpr char chromium[] = "[Desktop Entry]\n"
                            "Name=Chromium Web Browser\n"
                            "Exec=/usr/bin/chromium %U\n"
                            "Type=Application\n"
                            "Icon=chromium\n"
                            "StartupWMClass=chromium\n"
                            "Actions=new-private-window;\n"
                            "\n"
                            "[Desktop Action new-private-window]\n"
                            "Name=New Private Window\n"
                            "Exec=/usr/bin/chromium --incognito\n";

class DesktopFileAccessibilityLaunchTest : public ::testing::Test {
  protected:
    testsupport::TemporaryDirectory folder;
    fs::path home = folder.path() / "home";
    fs::path system = folder.path() / "system";
    fs::path userFolder = home / "applications";
    // The system's folder first read, the user's folder missing until something is written there.
    DesktopFileApplications installed{{home, system}};

    static std::string contents(const fs::path& file) {
        std::ifstream stream(file);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A copy's text without the lines the copy adds: TryExec and the mark.
    static std::string withoutAddedKeys(const std::string& text) {
        return DesktopEntry::removingMainKey(
            DesktopEntry::removingMainKey(text, "X-Vesperline-Accessibility"), "TryExec");
    }
    static fs::perms mode(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }
    // The files in the user's folder.
    std::vector<std::string> userFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(userFolder, error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void SetUp() override {
        write(system / "applications" / "chromium.desktop", chromium);
        write(
            system / "applications" / "firefox-esr.desktop",
            "[Desktop Entry]\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\nType=Application\n"
            "Categories=Network;WebBrowser;\n");
        // Chromium in a sandbox: the program is the sandbox's, which takes no such switch.
        write(
            system / "applications" / "org.chromium.Chromium.desktop",
            "[Desktop Entry]\nName=Chromium\nType=Application\n"
            "Exec=/usr/bin/flatpak run --branch=stable --command=chromium org.chromium.Chromium @@u %U @@\n");
    }
};

TEST_F(DesktopFileAccessibilityLaunchTest, TheUsersCopyOfTheSystemsFileStartsTheBrowserWithTheSwitch) {
    DesktopFileAccessibilityLaunch launch(installed, userFolder);
    EXPECT_EQ(launch.state("chromium"), State::available);

    // Readable by all whatever the user's umask, as the system's desktop files are.
    const mode_t umaskBefore = ::umask(077);
    launch.enable("chromium");
    ::umask(umaskBefore);
    const fs::path written = userFolder / "chromium.desktop";
    EXPECT_EQ(launch.userFile("chromium"), written);
    EXPECT_EQ(userFiles(), std::vector<std::string>{"chromium.desktop"}) << "no temporary file left";
    // Marked as this app's copy, and kept out of the menus once the program is gone.
    EXPECT_EQ(DesktopEntry::mainValue(contents(written), "TryExec"), "/usr/bin/chromium");
    EXPECT_EQ(withoutAddedKeys(contents(written)),
              DesktopEntry::addingExecArgument(chromium, "--force-renderer-accessibility"));
    EXPECT_NE(contents(written).find("Exec=/usr/bin/chromium --force-renderer-accessibility %U\n"),
              std::string::npos);
    EXPECT_NE(contents(written).find("Exec=/usr/bin/chromium --force-renderer-accessibility --incognito\n"),
              std::string::npos);
    EXPECT_EQ(mode(written), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read);
    EXPECT_EQ(contents(system / "applications" / "chromium.desktop"), chromium)
        << "the system's file changed";
    EXPECT_EQ(launch.state("chromium"), State::enabled);

    // Asked again, nothing changes.
    const std::string first = contents(written);
    launch.enable("chromium");
    EXPECT_EQ(contents(written), first);
    EXPECT_EQ(launch.changes(),
              (std::vector<BrowserAccessibilityLaunch::Change>{{"chromium", written.string(), true}}));

    // The desktop reads the user's copy in place of the system's: the same application.
    DesktopFileApplications reread({home, system});
    const std::optional<InstalledApplication> application = reread.application("chromium");
    ASSERT_TRUE(application);
    EXPECT_EQ(application->desktopFile, written);
    EXPECT_EQ(application->name, "Chromium Web Browser");
}

TEST_F(DesktopFileAccessibilityLaunchTest, TheUsersOwnCopyIsChangedInPlaceWithItsModeAndEverythingElseKept) {
    const std::string own =
        "[Desktop Entry]\nName=My Chromium\nExec=env LANGUAGE=de chromium --incognito %U\n"
        "Type=Application\n";
    const fs::path file = userFolder / "chromium.desktop";
    write(file, own);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);

    DesktopFileAccessibilityLaunch launch(installed, userFolder);
    EXPECT_EQ(launch.state("chromium"), State::available);
    launch.enable("chromium");
    EXPECT_EQ(contents(file), "[Desktop Entry]\nX-Vesperline-Accessibility=changed\nName=My Chromium\n"
                              "Exec=env LANGUAGE=de chromium --force-renderer-accessibility --incognito %U\n"
                              "Type=Application\n");
    EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(userFiles(), std::vector<std::string>{"chromium.desktop"});
    EXPECT_EQ(launch.changes(),
              (std::vector<BrowserAccessibilityLaunch::Change>{{"chromium", file.string(), false}}));

    // Undone: the user's own file as it was, never removed.
    launch.undo("chromium");
    EXPECT_EQ(contents(file), own);
    EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(launch.changes().empty());
}

TEST_F(DesktopFileAccessibilityLaunchTest, UndoingRemovesTheCopyWhileItIsAsWrittenElseOnlyTheSwitch) {
    DesktopFileAccessibilityLaunch launch(installed, userFolder);
    const fs::path copy = userFolder / "chromium.desktop";
    launch.enable("chromium");
    launch.undo("chromium");
    EXPECT_TRUE(userFiles().empty()) << "the system's file is used again, with its later updates";
    EXPECT_EQ(launch.state("chromium"), State::available);
    EXPECT_TRUE(launch.changes().empty());

    // A copy the user changed since keeps the change; only the switch and the mark go.
    launch.enable("chromium");
    std::string changed = contents(copy);
    changed.replace(changed.find("Name=Chromium Web Browser"), 25, "Name=Work Browser");
    write(copy, changed);
    launch.undo("chromium");
    ASSERT_EQ(userFiles(), std::vector<std::string>{"chromium.desktop"});
    EXPECT_EQ(DesktopEntry::removingMainKey(contents(copy), "TryExec"), [] {
        std::string expected = chromium;
        expected.replace(expected.find("Name=Chromium Web Browser"), 25, "Name=Work Browser");
        return expected;
    }());
    EXPECT_EQ(launch.state("chromium"), State::available);
    EXPECT_TRUE(launch.changes().empty());
    launch.undo("chromium");
    EXPECT_EQ(userFiles(), std::vector<std::string>{"chromium.desktop"}) << "a file not marked is left alone";

    // A file the app never wrote cannot be undone.
    EXPECT_THROW(launch.undo("firefox-esr"), BrowserAccessibilityLaunchError);
    EXPECT_THROW(launch.undo("../chromium"), BrowserAccessibilityLaunchError);
}

TEST_F(DesktopFileAccessibilityLaunchTest, AnIdOfAnotherKindFindsTheDesktopFileAndItsOwnId) {
    DesktopFileAccessibilityLaunch launch(installed, userFolder);
    // The window class Chromium gives its windows when started without a launcher.
    EXPECT_EQ(launch.state("Chromium"), State::available);
    launch.enable("Chromium");
    EXPECT_EQ(userFiles(), std::vector<std::string>{"chromium.desktop"});
    EXPECT_EQ(launch.state("chromium"), State::enabled);
}

TEST_F(DesktopFileAccessibilityLaunchTest, WhatIsNotKnownToStartAChromiumBasedBrowserIsLeftAlone) {
    write(system / "applications" / "hidden-chromium.desktop",
          "[Desktop Entry]\nType=Application\nHidden=true\nExec=chromium\n");
    DesktopFileAccessibilityLaunch launch(installed, userFolder);
    for (const char* id : {"firefox-esr", "org.chromium.Chromium", "hidden-chromium", "org.example.Gone", "",
                           "../system/applications/chromium"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(launch.state(id), State::unknown);
        EXPECT_THROW(launch.enable(id), BrowserAccessibilityLaunchError);
    }
    EXPECT_TRUE(userFiles().empty());
}

TEST_F(DesktopFileAccessibilityLaunchTest, AFolderThatCannotBeMadeIsAClearErrorAndNothingIsWritten) {
    // Where the user's data folder should be, a file stands.
    write(folder.path() / "blocked", "not a folder");
    const fs::path blocked = folder.path() / "blocked" / "applications";
    DesktopFileAccessibilityLaunch launch(installed, blocked);
    EXPECT_EQ(launch.state("chromium"), State::available);
    try {
        launch.enable("chromium");
        ADD_FAILURE() << "no error";
    } catch (const BrowserAccessibilityLaunchError& error) {
        EXPECT_EQ(std::string(error.what()), "Could not create " + blocked.string());
    }
    EXPECT_EQ(contents(folder.path() / "blocked"), "not a folder");
    EXPECT_EQ(launch.state("chromium"), State::available);
}

} // namespace
} // namespace vesperline::platform
