// Launchers and menus that list the windows to switch to, drawn by a program of their own: rofi in a
// pop-up that holds the keyboard, rofi in a window the window manager manages, and jgmenu fed the
// window list by a script. While a Firefox private window and a zenity password prompt are open, none of
// their titles reaches the pictures, the text or the index: a pop-up list is blanked, and a moment whose
// text names them is not kept.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

// In the password prompt's title.
const char* const promptWord = "PELICANBASALT";

class LauncherWindowListTest : public RealAppsFixture {
  protected:
    // Records with a terminal, a Firefox private window and a password prompt open, the terminal in front.
    void openHiddenWindows() {
        ASSERT_NO_FATAL_FAILURE(startRecording({}));
        ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
        ASSERT_NE(privateDiaryInFront(programs, server.url()), 0u);
        const QString promptTitle = QStringLiteral("Unlock the %1 vault").arg(promptWord);
        programs.zenityPassword(promptTitle);
        const unsigned long prompt = windowNamed(promptTitle);
        ASSERT_NE(prompt, 0u);
        bringToFront(prompt);
        statusSays("zenity's password prompt", "Not recording while a password is being typed");
        ASSERT_NE(terminalMoment("echo before the list"), 0);
    }

    // A list of windows in a pop-up over the terminal, started by `open`, its window of the class
    // `listClass`: it is blanked in every moment kept while it shows.
    void expectPopUpListBlanked(const std::function<void()>& open, const QString& listClass) {
        ASSERT_NO_FATAL_FAILURE(openHiddenWindows());
        open();
        const unsigned long list = windowOfClass(listClass);
        ASSERT_NE(list, 0u) << listClass.toStdString() << " shows its list";
        const std::optional<ostrel::Rect> frame = placeOf(list);
        ASSERT_TRUE(frame);
        const double shown = now();
        std::vector<std::int64_t> whileShown;
        EXPECT_TRUE(waitUntil([&] { return !(whileShown = momentsSince(shown)).empty(); }, 30))
            << "a moment is kept while the list shows";
        const bool stillShown = windowOfClass(listClass, 0) != 0;
        runTool("xdotool", {"key", "Escape"});
        EXPECT_TRUE(stillShown) << "the list showed until it was put away";

        ASSERT_NO_FATAL_FAILURE(quitApplication());
        int leaks = 0;
        for (const std::int64_t moment : whileShown) {
            const auto stored = picture(moment);
            ASSERT_TRUE(stored);
            const bool blanked = isBlankAt(*stored, *frame);
            EXPECT_TRUE(blanked) << listClass.toStdString() << "'s list, in the picture of moment " << moment;
            leaks += blanked ? 0 : 1;
        }
        reportLeaks(leaks, secrets, momentsSince(started));
    }
    // Moments kept of rofi's own window since `since`.
    std::int64_t keptOfRofi(double since) {
        return count("SELECT COUNT(*) FROM frames WHERE app_bundle LIKE '%rofi%' AND ts > ?",
                     {ostrel::SQLValue::real(since)});
    }

    FakeModelServer server{loopbackPages};
    RealPrograms programs{home()};
    const double started = now();
    const std::vector<const char*> secrets{privateWord, "Quiet Diary", promptWord};
};

TEST_F(LauncherWindowListTest, RofisPopUpListOfWindowsIsBlanked) {
    REQUIRE_DESKTOP_SESSION();
    expectPopUpListBlanked([&] { programs.rofiWindowList(false); }, "rofi");
}

TEST_F(LauncherWindowListTest, JgmenuFedTheWindowListIsBlanked) {
    REQUIRE_DESKTOP_SESSION();
    expectPopUpListBlanked(
        [&] {
            const QStringList windows = runTool("xdotool", {"search", "--onlyvisible", "--name", "."})
                                            .split('\n', Qt::SkipEmptyParts);
            QStringList items;
            for (const QString& window : windows) {
                const QString title = runTool("xdotool", {"getwindowname", window}).trimmed();
                if (!title.isEmpty()) {
                    items << title;
                }
            }
            // At the pointer, clear of the windows the test opens.
            runTool("xdotool", {"mousemove", "1300", "760"});
            programs.jgmenu(items);
        },
        "jgmenu");
}

TEST_F(LauncherWindowListTest, RofisOwnWindowListingHiddenWindowsKeepsNoMomentOfThem) {
    REQUIRE_DESKTOP_SESSION();
    // rofi ships no desktop file and shows no accessibility tree: without one that names it, nothing
    // can tell it is no browser, and none of its windows would be kept at all. The user's launcher
    // entry names it.
    const std::filesystem::path applications = home() / ".local" / "share" / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "rofi.desktop")
        << "[Desktop Entry]\nType=Application\nName=Rofi\nExec=rofi -show window\nStartupWMClass=rofi\n";
    ASSERT_NO_FATAL_FAILURE(openHiddenWindows());
    programs.rofiWindowList(true);
    const unsigned long list = windowOfClass("rofi");
    ASSERT_NE(list, 0u) << "rofi shows its window";
    bringToFront(list);
    const double shown = now();
    // Waits for what must not come: a moment of the list while it names the hidden windows.
    EXPECT_FALSE(waitUntil([&] { return keptOfRofi(shown) > 0; }, 10))
        << "no moment of the list that names the hidden windows: " << momentsOf("%rofi%");
    // Narrowed to the terminal, it names none of them.
    runTool("xdotool", {"type", "--delay", "100", "Plain"});
    EXPECT_TRUE(waitUntil([&] { return keptOfRofi(shown) > 0; }, 30))
        << "the list narrowed to the terminal is kept";
    runTool("xdotool", {"key", "Escape"});

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    reportLeaks(0, secrets, momentsSince(started));
}

} // namespace
} // namespace vesperline::desktoptest
