// What the judge hides of programs it cannot see into yet: a program nothing names whose tree comes
// late or not at all, and windows that were never on screen while judged. On a fake tree, window list
// and workspace.
#include "Capture/WindowJudge.h"
#include "Platform/Fake/FakeAccessibility.h"
#include "Platform/Fake/FakeWindowServer.h"
#include "Platform/Fake/FakeWorkspace.h"
#include "Support/ManualClock.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using ostrel::Rect;
using platform::AccessibleElement;
using platform::AccessibleRole;
using platform::FakeAccessibleNode;
using platform::WindowServerWindow;
using platform::WindowType;

constexpr std::int32_t unnamedPID = 300; // a browser no desktop file names
constexpr std::int32_t firefoxPID = 100;
constexpr std::int32_t epiphanyPID = 110; // its private windows are told by their process, not their title
constexpr std::int32_t terminalPID = 200;
constexpr std::uint32_t unnamedWindow = 1;
const Rect display{0, 0, 1920, 1080};
const Rect windowFrame{192, 108, 960, 540};
const FrontmostApp unnamedApp{unnamedPID, std::string("surf"), std::string("surf")};

platform::RunningApplication described(std::int32_t pid, std::string id, std::string name, bool desktopFile,
                                       bool webBrowser) {
    platform::RunningApplication application{pid, std::move(id), std::move(name)};
    application.desktopFileKnown = desktopFile;
    application.webBrowser = webBrowser;
    return application;
}

class WindowJudgeTest : public ::testing::Test {
  protected:
    WindowJudgeTest() {
        workspace.applications[unnamedPID] = described(unnamedPID, "surf", "surf", false, false);
        workspace.applications[firefoxPID] = described(firefoxPID, "firefox", "Firefox", true, true);
        workspace.applications[epiphanyPID] = described(epiphanyPID, "org.gnome.Epiphany", "Web", true, true);
        workspace.applications[terminalPID] = described(terminalPID, "xterm", "XTerm", true, false);
    }

    static WindowServerWindow window(std::uint32_t id, std::int32_t pid, std::string owner,
                                     std::string title) {
        return {id, pid, std::nullopt, std::nullopt, WindowType::normal, std::move(owner), std::move(title)};
    }
    // The unnamed browser's window, in front.
    void showUnnamedWindow() {
        WindowServerWindow shown = window(unnamedWindow, unnamedPID, "surf", "Veiled Hayloft");
        shown.frame = windowFrame;
        shown.active = true;
        windowServer.windows = {shown};
    }
    // Its accessible tree arrives: a window showing a page, or a program's window with no page.
    AccessibleElement treeArrives(bool webDocument) {
        FakeAccessibleNode node(AccessibleRole::window);
        node.title = "Veiled Hayloft";
        node.frame = windowFrame;
        node.pid = unnamedPID;
        const AccessibleElement element = ax.add(node);
        if (webDocument) {
            FakeAccessibleNode page(AccessibleRole::webArea);
            page.document = "https://hayloft.example/";
            ax.add(page, element);
        }
        ax.windowsByPid[unnamedPID] = {element};
        ax.focusedWindowByPid[unnamedPID] = element;
        return element;
    }

    // The picture's judgement, the window list read before and after it alike.
    WindowJudge::Picture judgePicture() {
        const std::vector<ostrel::ScreenWindow> listed = judge.windowList().current();
        return judge.picture(listed, listed, display, 0, config, clock.uptime(), {});
    }
    // Whether the unnamed browser's window is blanked in the picture.
    bool unnamedWindowBlanked() {
        const WindowJudge::Picture judged = judgePicture();
        if (!judged.masks) {
            ADD_FAILURE() << "the picture could not be judged";
            return true;
        }
        return !judged.masks->empty(); // it is the only window listed
    }
    WindowJudge::Front judgeFront(const std::optional<AccessibleElement>& element) {
        return judge.front(unnamedApp, {"Veiled Hayloft", windowFrame, element}, config, clock.uptime());
    }

    testsupport::ManualClock clock{1'741'338'000, 1000};
    platform::FakeAccessibility ax;
    platform::FakeWindowServer windowServer;
    platform::FakeWorkspace workspace;
    WindowInspector inspector{ax, windowServer, clock};
    WindowJudge judge{inspector, windowServer, workspace};
    RecorderConfig config;
};

// The list read before a picture held the window of a program not looked at yet; by the list read
// after it, a look found it no browser. Its window left the windows judged, not the screen: the
// picture may be judged, and nothing of that program is masked for it here, even where the user
// excluded it (the stream blanks the windows of excluded programs itself).
TEST_F(WindowJudgeTest, AProgramFoundNoBrowserBetweenTheTwoListsDoesNotKeepThePictureFromBeingJudged) {
    config.excludedApps.insert("surf");
    showUnnamedWindow();
    const std::vector<ostrel::ScreenWindow> before = judge.windowList().current();
    ASSERT_EQ(before.size(), 1u) << "it may be a browser";
    treeArrives(false);
    clock.advance(5);
    judgeFront(std::nullopt);
    const std::vector<ostrel::ScreenWindow> after = judge.windowList().current();
    ASSERT_TRUE(after.empty()) << "looked at, it is no browser";
    const WindowJudge::Picture judged = judge.picture(before, after, display, 0, config, clock.uptime(), {});
    ASSERT_TRUE(judged.masks) << "not taken for a window closed while the picture was taken";
    EXPECT_TRUE(judged.masks->empty());
}

TEST_F(WindowJudgeTest, AnUnnamedBrowserWhoseTreeComesLateKeepsItsWindowHiddenThroughout) {
    showUnnamedWindow();
    EXPECT_TRUE(unnamedWindowBlanked()) << "its first look finds no accessible window";
    EXPECT_EQ(judgeFront(std::nullopt).failure, SkipReason::unverifiedBrowser("surf", "surf"))
        << "the status names it: it shows no tree to look at";

    const AccessibleElement element = treeArrives(true);
    clock.advance(1);
    EXPECT_TRUE(unnamedWindowBlanked()) << "not looked at again so soon";
    clock.advance(5);
    EXPECT_TRUE(unnamedWindowBlanked()) << "a browser now, whose private windows cannot be told apart";
    EXPECT_TRUE(judge.isBrowser(unnamedApp));
    EXPECT_EQ(judgeFront(element).failure, SkipReason::unknownBrowser("surf", "surf"));
}

TEST_F(WindowJudgeTest, WithoutAccessibilityAProgramNothingNamesStaysHiddenUntilALookTellsWhatItIs) {
    ax.trusted = false;
    showUnnamedWindow();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(unnamedWindowBlanked()) << i;
        EXPECT_EQ(judgeFront(std::nullopt).failure, SkipReason::unverifiedBrowser())
            << "the status asks for accessibility";
        clock.advance(10);
    }

    // Accessibility on, and its tree there: a program with no page in its windows.
    ax.trusted = true;
    const AccessibleElement element = treeArrives(false);
    EXPECT_FALSE(unnamedWindowBlanked());
    EXPECT_FALSE(judge.isBrowser(unnamedApp));
    EXPECT_EQ(judgeFront(element).failure, std::nullopt) << "recorded";
}

TEST_F(WindowJudgeTest, AProgramWhoseTreeComesLateWithoutAPageIsRecordedOnceLookedAtAgain) {
    showUnnamedWindow();
    EXPECT_TRUE(unnamedWindowBlanked());
    const AccessibleElement element = treeArrives(false);
    EXPECT_TRUE(unnamedWindowBlanked()) << "not looked at again within the same moment";
    clock.advance(5);
    EXPECT_FALSE(unnamedWindowBlanked());
    EXPECT_EQ(judgeFront(element).failure, std::nullopt);
}

TEST_F(WindowJudgeTest, AWindowNeverShownHidesTheTaskListUnlessItsTitleShowsItOrdinary) {
    windowServer.windows = {window(50, terminalPID, "xterm", "xterm")};
    windowServer.windows[0].frame = windowFrame;
    EXPECT_FALSE(judgePicture().hidesAWindow) << "nothing is off screen";
    const struct {
        const char* name;
        WindowServerWindow window;
        bool hides;
    } cases[] = {
        {"a private window of a family that says so in its titles",
         window(2, firefoxPID, "firefox", "Veiled Hayloft — Mozilla Firefox Private Browsing"), true},
        {"an ordinary window of that family",
         window(3, firefoxPID, "firefox", "Veiled Hayloft — Mozilla Firefox"), false},
        {"a window of a family whose private windows keep their titles",
         window(4, epiphanyPID, "epiphany", "Veiled Hayloft"), true},
        {"a window of a program nothing names, not looked at yet",
         window(5, unnamedPID, "surf", "Veiled Hayloft"), true},
        {"a terminal's, whatever it is called", window(6, terminalPID, "xterm", "Private Browsing notes"),
         false},
    };
    for (const auto& c : cases) {
        windowServer.offScreen = {c.window};
        EXPECT_EQ(judgePicture().hidesAWindow, c.hides) << c.name;
    }

    // Closed, it hides nothing any more.
    windowServer.offScreen = {cases[0].window};
    EXPECT_TRUE(judgePicture().hidesAWindow);
    windowServer.offScreen.clear();
    EXPECT_FALSE(judgePicture().hidesAWindow);
}

} // namespace
} // namespace vesperline
