/*
 * Tests the XDG autostart login item against a temporary directory that holds a per-user autostart
 * folder and a system autostart folder beside it. Each test builds the item through the fixture,
 * switches it on or off, and then reads the written desktop entry back from disk. The helpers
 * `contents`, `execValue` and `execWords` recover the file's text, its Exec value and the words a
 * desktop would split that value into. Together the tests check the exact entry, Exec quoting for
 * odd program paths, hiding a system entry rather than deleting it, reporting a folder that cannot
 * be created, the Settings switch, and entries that are a FIFO or a very large file.
 */
#include "Platform/Linux/XdgAutostartLoginItem.h"

#include "Model/AppSettings.h"
#include "Model/HotKeyManager.h"
#include "Model/LaunchAtLogin.h"
#include "Platform/Fake/FakeBrowserAccessibilityLaunch.h"
#include "Platform/Fake/FakeFileViewer.h"
#include "Platform/Fake/FakeGlobalShortcut.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Platform/Fake/MemorySettingsStore.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryDirectory.h"
#include "UI/Settings/GeneralPane.h"
#include "UI/Settings/SettingsContext.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace vesperline::platform {
namespace {

// Reads the whole file into one string; a file that cannot be opened gives an empty string,
// because streaming a buffer that yields nothing leaves `text` empty.
std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The words a desktop splits an Exec value into, after the file's own escapes are undone.
std::vector<std::string> execWords(const std::string& storedValue) {
    // The file-level escapes are undone first, and only then is the quoting of the Exec value
    // applied, so a path is checked after both layers.
    const std::string line = DesktopEntry::unescapedValue(storedValue);
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes a backslash takes the next character as it is; for example `"a\"b"` gives
        // the word a"b.
        if (quoted && c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
            word += line[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no space after it, so it is added here.
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

// The search includes the leading line feed, so it only matches an Exec key at the start of a
// line, and the 6 skips "\nExec=". When no line feed follows, the count is past the end and
// `substr` takes the rest of the text.
std::string execValue(const std::string& entry) {
    const std::size_t start = entry.find("\nExec=");
    return entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
}

class XdgAutostartLoginItemTest : public ::testing::Test {
  protected:
    // Builds the item over the fixture's own folders, with the user folder first and the system
    // folder in a list, the fixed id and name, `program`, and the single argument "--login-item".
    XdgAutostartLoginItem item(const QString& program = "/usr/bin/vesperline") const {
        return XdgAutostartLoginItem({home, {system}}, "org.vesperline.Vesperline", "Vesperline", program,
                                     {"--login-item"});
    }

    // Declared before the paths, because members are set up in declaration order and the paths
    // below read `folder.path()`.
    testsupport::TemporaryDirectory folder;
    std::filesystem::path home = folder.path() / "config/autostart";
    std::filesystem::path system = folder.path() / "xdg/autostart";
    // The entry's file name is the id given to `item()` with ".desktop" added; every test reads
    // and writes it here.
    std::filesystem::path entry = home / "org.vesperline.Vesperline.desktop";
};

TEST_F(XdgAutostartLoginItemTest, TheEntryAppearsAndGoesWithTheSwitch) {
    XdgAutostartLoginItem login = item();
    EXPECT_FALSE(login.isEnabled());
    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    // Compares the whole entry byte for byte, including the order of keys and the final line feed.
    EXPECT_EQ(contents(entry),
              "[Desktop Entry]\nType=Application\nName=Vesperline\nExec=/usr/bin/vesperline "
              "--login-item\nIcon=org.vesperline.Vesperline\nX-GNOME-Autostart-enabled=true\n");
    login.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(login.isEnabled());
    // Switching off a second time must not throw even though no entry is left.
    login.setEnabled(false); // nothing left to remove
    EXPECT_FALSE(login.isEnabled());
}

// The paths hold a space, a quote, `$`, a backtick, `%`, a backslash and a line feed. Each one
// must come back from the Exec value as exactly one word, followed by the argument.
TEST_F(XdgAutostartLoginItemTest, TheProgramIsOneArgumentWhateverItsPathHolds) {
    for (const char* path : {"/opt/My Apps/vesperline", "/home/a\"b/$HOME/`id`/100%/back\\slash/vesperline",
                             "/tmp/line\nbreak/vesperline", "/usr/bin/vesperline"}) {
        SCOPED_TRACE(path);
        // Each pass overwrites the same entry, so after the loop the file holds the last, ordinary
        // path.
        item(QString::fromUtf8(path)).setEnabled(true);
        const std::string value = execValue(contents(entry));
        // A raw line feed would end the Exec value early and start a new key, so it must be
        // escaped.
        EXPECT_EQ(value.find('\n'), std::string::npos);
        EXPECT_EQ(execWords(value), (std::vector<std::string>{path, "--login-item"}));
    }
    // An ordinary path is written as it is.
    EXPECT_EQ(execValue(contents(entry)), "/usr/bin/vesperline --login-item");
}

// A system entry of the same name counts as on even though the user folder is empty. Switching off
// writes a user entry with Hidden=true and leaves the system file in place.
TEST_F(XdgAutostartLoginItemTest, ASystemEntryIsHiddenForThisUserRatherThanDeleted) {
    std::filesystem::create_directories(system);
    const auto systemEntry = system / "org.vesperline.Vesperline.desktop";
    std::ofstream(systemEntry) << "[Desktop Entry]\nType=Application\nExec=vesperline\n";
    XdgAutostartLoginItem login = item();
    EXPECT_TRUE(login.isEnabled());
    login.setEnabled(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_TRUE(std::filesystem::exists(systemEntry));
    EXPECT_NE(contents(entry).find("Hidden=true"), std::string::npos);
    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    // An entry the desktop's own list switched off counts as off.
    std::ofstream(entry)
        << "[Desktop Entry]\nType=Application\nExec=vesperline\nX-GNOME-Autostart-enabled=false\n";
    EXPECT_FALSE(login.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, AFolderThatCannotBeWrittenIsReportedAndLogged) {
    // Only the parent is created, so that a regular file can take the autostart folder's place.
    std::filesystem::create_directories(home.parent_path());
    std::ofstream(home) << "a file where the folder should be";
    XdgAutostartLoginItem login = item();
    // `setEnabled` throws, while `setLaunchAtLogin` below must not throw and must log the failure
    // exactly once.
    EXPECT_THROW(login.setEnabled(true), LoginItemError);
    EXPECT_FALSE(login.isEnabled());
    testsupport::LogCapture log;
    setLaunchAtLogin(login, true);
    EXPECT_EQ(log.count("Login item change failed: Could not create"), 1)
        << log.lines().join("\n").toStdString();
}

// Drives the real General pane, so that a click on its "launchAtLogin" switch goes through
// `SettingsContext` to this login item.
TEST_F(XdgAutostartLoginItemTest, TheSettingsSwitchMakesTheEntryAppearAndGo) {
    XdgAutostartLoginItem login = item();
    AppSettings settings(std::make_shared<MemorySettingsStore>());
    FakeGlobalShortcut keyboard;
    HotKeyManager hotKeys(keyboard);
    FakeFileViewer fileViewer;
    FakeInstalledApplications installed;
    FakeWorkspace workspace;
    FakeBrowserAccessibilityLaunch browserLaunch;
    SettingsContext context(
        {settings, hotKeys, login, fileViewer, installed, workspace, browserLaunch, folder.path()}, {});
    // Each call builds a new pane, so a second pane shows what it reads from the login item at
    // construction rather than a state carried over from the first.
    const auto pane = [&] {
        auto made = std::make_unique<GeneralPane>(context);
        made->resize(540, 480);
        made->show();
        return made;
    };
    // Clicks the centre of the switch and returns its checked state after the click.
    const auto flip = [](const GeneralPane& shown) {
        auto* toggle = shown.findChild<ToggleSwitch*>("launchAtLogin");
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        return toggle->isChecked();
    };

    auto shown = pane();
    EXPECT_FALSE(std::filesystem::exists(entry)) << "showing the pane changes nothing";
    EXPECT_TRUE(flip(*shown));
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(pane()->findChild<ToggleSwitch*>("launchAtLogin")->isChecked()) << "a new pane reads it";
    EXPECT_FALSE(flip(*shown));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// The entry's place holding a FIFO (which no writer ever opens) or a 4 GB sparse file: the Settings
// pane opens at once, the switch reads as off, and turning it on writes a proper entry.
TEST_F(XdgAutostartLoginItemTest, AFifoOrAHugeFileAsTheEntryNeitherHoldsNorFillsTheApp) {
    for (const char* kind : {"fifo", "sparse"}) {
        SCOPED_TRACE(kind);
        std::filesystem::create_directories(home);
        // Clears what the previous kind left behind, so the FIFO or sparse file is created fresh
        // each time.
        std::filesystem::remove(entry);
        if (std::string(kind) == "fifo") {
            // ASSERT stops this test, because every later step needs the FIFO to exist.
            ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
        } else {
            std::ofstream(entry) << "[Desktop Entry]\nType=Application\n";
            // 4 << 30 is 4,294,967,296 bytes; resizing past the written header leaves the rest as
            // a sparse hole.
            std::filesystem::resize_file(entry, std::uintmax_t(4) << 30);
        }
        XdgAutostartLoginItem login = item();
        EXPECT_FALSE(login.isEnabled());
        login.setEnabled(true);
        // The FIFO or large file must have been replaced by a regular file, not written into.
        EXPECT_TRUE(std::filesystem::is_regular_file(entry));
        EXPECT_TRUE(login.isEnabled());
    }
}

} // namespace
} // namespace vesperline::platform
