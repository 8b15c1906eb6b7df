/*
 * Checks WindowList, which turns the window server's front-to-back list into the browser windows a
 * picture must consider. It asks the shared WindowKinds about each window's process. It drops
 * windows without a process, a frame or any opacity, and those whose process is no browser. For
 * each window it keeps, it gathers the opaque parts of windows in front of it that meet it.
 * Because WindowKinds caches per process, repeated reads query the workspace once. A look recorded
 * in WindowKinds changes what the next read lists.
 */
#include "Capture/WindowList.h"
#include "Platform/Fake/FakeWindowServer.h"
#include "Platform/Fake/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using ostrel::Rect;
using platform::WindowServerWindow;
using platform::WindowType;

constexpr std::int32_t browserPID = 100;
constexpr std::int32_t editorPID = 200;

class WindowListTest : public ::testing::Test {
  protected:
    // The editor's desktop file is known and does not mark it as a browser, so its windows are
    // decided as not a browser's.
    WindowListTest() {
        workspace.applications[browserPID] = {browserPID, "firefox", "Firefox"};
        platform::RunningApplication editor{editorPID, "org.gnome.TextEditor", "Text Editor"};
        editor.desktopFileKnown = true;
        workspace.applications[editorPID] = editor;
    }

    // Side by side, so that none lies in front of another.
    static WindowServerWindow window(std::uint32_t id, std::optional<std::int32_t> pid, std::string owner) {
        // Window id n starts at x = 500·n, so window 4 lies at x 2000, and any two windows are 100
        // apart.
        return {id,
                pid,
                Rect{500.0 * id, 0, 400, 300},
                std::nullopt,
                WindowType::normal,
                std::move(owner),
                "Window " + std::to_string(id)};
    }

    platform::FakeWindowServer windowServer;
    platform::FakeWorkspace workspace;
    WindowKinds kinds{workspace};
    WindowList list{windowServer, kinds};
};

TEST_F(WindowListTest, KeepsTheVisibleWindowsOfBrowsersFrontToBack) {
    // Window 2 belongs to the editor and window 3 has no process, so both are dropped before any
    // kind is asked about.
    windowServer.windows = {window(1, browserPID, "firefox"),   window(2, editorPID, "gnome-text-editor"),
                            window(3, std::nullopt, "firefox"), window(4, browserPID, "firefox"),
                            window(5, browserPID, "firefox"),   window(6, browserPID, "firefox"),
                            window(7, browserPID, "firefox")};
    // These are vector indices: index 4 is window 5, now fully transparent, and index 5 is window
    // 6, now without a frame. Both are dropped.
    windowServer.windows[4].alpha = 0;
    windowServer.windows[5].frame.reset();
    // Window 7 is half transparent and has no title, yet it is still listed, with its title left
    // empty.
    windowServer.windows[6].alpha = 0.5;
    windowServer.windows[6].title.reset();
    EXPECT_EQ(list.current(),
              (std::vector<ostrel::ScreenWindow>{{1, browserPID, Rect{500, 0, 400, 300}, "Window 1"},
                                                 {4, browserPID, Rect{2000, 0, 400, 300}, "Window 4"},
                                                 {7, browserPID, Rect{3500, 0, 400, 300}, std::nullopt}}));
    // Windows 1, 4, 5, 6 and 7 share one process, and the cached kind answers all of them after
    // the first lookup.
    EXPECT_EQ(workspace.lookups[browserPID], 1) << "one lookup per process";
    EXPECT_EQ(workspace.lookups[editorPID], 1);
    list.current();
    EXPECT_EQ(workspace.lookups[browserPID], 1) << "cached across reads";
}

TEST_F(WindowListTest, KeepsTheClientAreaWhenDecorationsSurroundIt) {
    windowServer.windows = {window(1, browserPID, "firefox"), window(2, browserPID, "firefox")};
    windowServer.windows[0].clientFrame = Rect{500, 24, 400, 276};
    // A client frame equal to the whole frame is discarded, so contentFrame() falls back to the
    // frame.
    windowServer.windows[1].clientFrame = windowServer.windows[1].frame;
    const auto windows = list.current();
    EXPECT_EQ(windows[0].clientFrame, (Rect{500, 24, 400, 276}));
    EXPECT_EQ(windows[0].contentFrame(), (Rect{500, 24, 400, 276}));
    EXPECT_FALSE(windows[1].clientFrame) << "no decorations: the frame is the client area";
    EXPECT_EQ(windows[1].contentFrame(), windows[1].frame);
}

TEST_F(WindowListTest, NamesTheOpaqueWindowsInFrontOfEachBrowserWindow) {
    WindowServerWindow terminal = window(1, editorPID, "xterm");
    terminal.frame = Rect{0, 0, 300, 200};
    terminal.opaqueArea = {*terminal.frame};
    WindowServerWindow faded = window(2, editorPID, "xterm");
    faded.frame = Rect{0, 0, 800, 600}; // may be drawn translucent: what lies below shows through
    WindowServerWindow rounded = window(3, editorPID, "gedit"); // its corners and shadow cover nothing
    rounded.frame = Rect{350, 50, 200, 110};
    // The top strip spans y 50 to 55, which lies above both browser windows, since they start at y
    // 100 and y 150. Only the second rectangle meets them.
    rounded.opaqueArea = {{360, 50, 180, 5}, {355, 55, 190, 105}};
    WindowServerWindow elsewhere = window(4, editorPID, "xterm"); // meets no browser window
    elsewhere.opaqueArea = {*elsewhere.frame};
    WindowServerWindow front = window(5, browserPID, "firefox");
    front.frame = Rect{100, 100, 400, 300};
    front.opaqueArea = {*front.frame};
    WindowServerWindow back = window(6, browserPID, "firefox");
    back.frame = Rect{200, 150, 400, 300};
    windowServer.windows = {terminal, faded, rounded, elsewhere, front, back};
    const auto windows = list.current();
    ASSERT_EQ(windows.size(), 2u);
    // For window 5 (x 100–500, y 100–400): the terminal's full rectangle meets it and is kept
    // whole, not clipped. The faded window declares no opaque area and adds nothing. Window 4 sits
    // at x 2000 and meets neither browser window.
    EXPECT_EQ(windows[0].coveringFrames, (std::vector<Rect>{{0, 0, 300, 200}, {355, 55, 190, 105}}))
        << "only the opaque parts of what lies in front";
    // Window 5 is opaque and lies before window 6, so its frame is added to window 6's covering
    // frames after the other two.
    EXPECT_EQ(windows[1].coveringFrames,
              (std::vector<Rect>{{0, 0, 300, 200}, {355, 55, 190, 105}, {100, 100, 400, 300}}))
        << "another browser window in front covers it too";
}

TEST_F(WindowListTest, AProcessNoDesktopFileNamesIsListedUntilItsWindowsWereLookedAt) {
    constexpr std::int32_t unnamedPID = 300;
    workspace.applications[unnamedPID] = {unnamedPID, "surf", "surf"};
    windowServer.windows = {window(1, unnamedPID, "surf"), window(2, editorPID, "gnome-text-editor")};
    ASSERT_EQ(list.current().size(), 1u) << "it may be a browser";
    // A look that found no page in its windows makes the process no browser, so the next read
    // drops its window.
    kinds.looked(unnamedPID, false);
    EXPECT_TRUE(list.current().empty()) << "no page in its windows: no browser";
    // A later look can reverse the earlier one: a page found now lists the window again.
    kinds.looked(unnamedPID, true);
    EXPECT_EQ(list.current().size(), 1u) << "a page in one of its windows: a browser";
}

// A panel nothing names, with no tree to look at, is not taken for a browser's window: it shows no
// page, and hiding it would hide every task list for good.
TEST_F(WindowListTest, APanelOrTheDesktopOfAProgramNothingNamesIsNoBrowserWindow) {
    // The panel, the desktop and the settings window all share one process, so their different
    // treatment below comes from the window type alone.
    constexpr std::int32_t panelPID = 400;
    workspace.applications[panelPID] = {panelPID, "lxpanel", "lxpanel"};
    WindowServerWindow panel = window(1, panelPID, "lxpanel");
    panel.type = WindowType::dock;
    WindowServerWindow desktop = window(2, panelPID, "lxpanel");
    desktop.type = WindowType::desktop;
    const WindowServerWindow settings = window(3, panelPID, "lxpanel");
    windowServer.windows = {panel, desktop, settings};
    // holds() judges a single window, and dock and desktop types are refused even though their
    // process is undecided.
    EXPECT_FALSE(list.holds(panel));
    EXPECT_FALSE(list.holds(desktop));
    const std::vector<ostrel::ScreenWindow> listed = list.current();
    ASSERT_EQ(listed.size(), 1u) << "its ordinary window may still be a browser's";
    EXPECT_EQ(listed[0].id, 3u);
}

} // namespace
} // namespace vesperline
