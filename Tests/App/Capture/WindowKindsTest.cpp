/*
 * Checks how WindowKinds tells browsers from other programs, one process at a time. It asks the
 * workspace about a process once and keeps that answer under the process ID together with the
 * owner name the window list gave, so the same pid under another owner is asked about again. The
 * cache is emptied once a 502nd process arrives. A look recorded with looked() settles a program
 * nothing names. The fake workspace's lookups counter shows each time the workspace was really
 * asked.
 */
#include "Capture/WindowKinds.h"
#include "Platform/Fake/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

constexpr std::int32_t browserPID = 100;

class WindowKindsTest : public ::testing::Test {
  protected:
    // Only an ID and a name are given here, and no desktop-file or web-browser flag is set, so the
    // browser answer rests on the ID "firefox" alone.
    WindowKindsTest() { workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"}; }

    platform::FakeWorkspace workspace;
    WindowKinds kinds{workspace};
};

TEST_F(WindowKindsTest, AReusedProcessIDIsLookedUpAgain) {
    EXPECT_TRUE(kinds.kindOf(browserPID, "firefox").browser);
    // The workspace now says another program runs under the pid, but only a change of owner name
    // makes WindowKinds ask again.
    workspace.applications[browserPID] = {browserPID, "org.gnome.Calculator", "Calculator"};
    EXPECT_TRUE(kinds.kindOf(browserPID, "firefox").browser) << "same owner: the cached answer";
    // A new owner name with the same pid misses the cache, so this is the second lookup for pid
    // 100.
    EXPECT_FALSE(kinds.kindOf(browserPID, "gnome-calculator").browser);
    EXPECT_EQ(workspace.lookups[browserPID], 2);
    // A pid the workspace has no entry for is answered as no browser rather than failing.
    EXPECT_FALSE(kinds.kindOf(31337, "gone").browser) << "no such process: no browser";
}

TEST_F(WindowKindsTest, TheCacheIsEmptiedWhenFull) {
    // The pids 1000 through 1500 make 501 distinct entries, which is just what the cache holds.
    for (std::int32_t pid = 1000; pid < 1501; ++pid) {
        kinds.kindOf(pid, "app");
    }
    kinds.kindOf(1000, "app");
    EXPECT_EQ(workspace.lookups[1000], 1) << "501 entries fit";
    // The 502nd distinct pid empties the cache, so the next ask for 1000 goes to the workspace
    // again.
    kinds.kindOf(5000, "app");
    kinds.kindOf(1000, "app");
    EXPECT_EQ(workspace.lookups[1000], 2) << "the 502nd process emptied the cache";
}

TEST_F(WindowKindsTest, TellsWhatEachProcessIsFromItsDesktopFileTheListsAndOneLook) {
    using Kind = WindowKinds::Kind;
    const auto application = [](std::optional<std::string> id, bool desktopFile, bool webBrowser) {
        platform::RunningApplication described{1, std::move(id), "App"};
        described.desktopFileKnown = desktopFile;
        described.webBrowser = webBrowser;
        return described;
    };
    // markerKnown holds only for a recognised family, such as firefox-esr or chromium. A desktop
    // file marked as a browser gives browser without it. undecided is set only where nothing marks
    // the program either way, as with luakit.
    const struct {
        const char* name;
        platform::RunningApplication application;
        bool browser;
        bool markerKnown;
        bool undecided;
    } cases[] = {
        {"a browser whose family is known", application("firefox-esr", true, true), true, true, false},
        {"a browser by its desktop file alone", application("org.qutebrowser.qutebrowser", true, true), true,
         false, false},
        {"a browser of the list without a desktop file", application("chromium", false, false), true, true,
         false},
        {"a program that embeds web views", application("org.example.Mail", true, false), false, false,
         false},
        {"a program nothing names", application("luakit", false, false), false, false, true},
    };
    for (const auto& c : cases) {
        // classify is static and reads only the fields passed to it, so these cases never touch
        // the workspace or its cache.
        const Kind kind =
            WindowKinds::classify(c.application.bundleID, c.application.otherIDs, c.application.webBrowser,
                                  c.application.desktopFileKnown, c.application.runsThisProgram);
        EXPECT_EQ(kind.browser, c.browser) << c.name;
        EXPECT_EQ(kind.markerKnown, c.markerKnown) << c.name;
        EXPECT_EQ(kind.undecided, c.undecided) << c.name;
    }

    // One look decides a program nothing names, and the window list's answer follows it.
    workspace.applications[7] = application("luakit", false, false);
    // The helper always builds pid 1, so the pid is set to match the map key it is stored under.
    workspace.applications[7].pid = 7;
    EXPECT_TRUE(kinds.kindOf(7, "luakit").undecided);
    // Records that a look at pid 7's windows found a page, which turns its undecided kind into a
    // browser.
    kinds.looked(7, true);
    const Kind looked = kinds.kindOf(7, "luakit");
    EXPECT_TRUE(looked.browser);
    EXPECT_FALSE(looked.markerKnown) << "no family: its private windows cannot be told apart";
    EXPECT_FALSE(looked.undecided);
    // known() returns the stored Kind without asking the workspace, and it matches what kindOf()
    // just gave.
    EXPECT_EQ(kinds.known(7), looked);
    // Another program with the number is asked about afresh.
    workspace.applications[7] = application("scratch", false, false);
    workspace.applications[7].pid = 7;
    // Under a new owner name the stored look no longer applies, so the process is undecided again.
    EXPECT_TRUE(kinds.kindOf(7, "scratch").undecided);
}

} // namespace
} // namespace vesperline
