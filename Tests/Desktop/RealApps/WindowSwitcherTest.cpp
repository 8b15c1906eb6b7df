// The window manager's Alt+Tab switcher, which lists every window's title, held open over a terminal
// while a Firefox private window is open, mapped and then minimised: the switcher is blanked in the
// stored picture and kept out of the terminal's recognised text, and nothing of the private window
// reaches the text, the index or the pictures.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

#include "Platform/Linux/X11Connection.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class WindowSwitcherTest : public RealAppsFixture {
  protected:
    // The largest window the window manager shows of its own (its switcher, while it is open), read
    // from the display server: a window beside those it manages whose id is of the window manager's
    // client, as its check window is.
    std::optional<ostrel::Rect> windowManagerPopup() {
        xcb_connection_t* connection = x11->connection();
        const std::optional<std::uint32_t> check = x11->cardinalProperty(
            x11->requestProperty(x11->root(), x11->ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 1));
        if (!check) {
            return std::nullopt;
        }
        const std::uint32_t clientBits = ~xcb_get_setup(connection)->resource_id_mask;
        const auto tree = platform::x11Reply(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, x11->root()), nullptr));
        if (!tree) {
            return std::nullopt;
        }
        std::optional<ostrel::Rect> largest;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (children[i] == *check || (children[i] & clientBits) != (*check & clientBits)) {
                continue;
            }
            const auto attributes = platform::x11Reply(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr));
            const auto geometry = platform::x11Reply(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr));
            if (!attributes || !geometry || !attributes->override_redirect ||
                attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                continue;
            }
            const ostrel::Rect frame{double(geometry->x), double(geometry->y), double(geometry->width),
                                     double(geometry->height)};
            if (!largest || frame.width * frame.height > largest->width * largest->height) {
                largest = frame;
            }
        }
        return largest;
    }
};

TEST_F(WindowSwitcherTest, TheAltTabSwitcherHeldOpenShowsNoPrivateWindowsTitle) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    // The terminal in the middle of the screen, where openbox shows its switcher: what recognition reads
    // of the terminal's part of the picture lies under the switcher.
    placeInFront(terminal, 460, 300, 1000, 480);

    const unsigned long diary = privateDiaryInFront(programs, server.url());
    ASSERT_NE(diary, 0u);
    const std::int64_t overPrivate = terminalMoment("echo over the private window");
    ASSERT_NE(overPrivate, 0);

    // Alt held down, Tab pressed once over the terminal: the switcher stays open while Alt is down, and
    // a moment is kept meanwhile. Returns the switcher's frame and the moments kept while it was open.
    std::optional<ostrel::Rect> switcher;
    const auto holdSwitcherOpen = [&](const char* state) {
        std::vector<std::int64_t> whileOpen;
        EXPECT_NE(terminalMoment(std::string("echo ") + state), 0);
        EXPECT_FALSE(windowManagerPopup()) << "no switcher before Alt+Tab, " << state;
        runTool("xdotool", {"keydown", "alt"});
        runTool("xdotool", {"key", "Tab"});
        const bool shown = waitUntil([&] { return (switcher = windowManagerPopup()).has_value(); }, 10);
        const double opened = now();
        if (shown) {
            waitUntil([&] { return !(whileOpen = momentsSince(opened)).empty(); }, 30);
        }
        const bool stillOpen = windowManagerPopup().has_value();
        runTool("xdotool", {"keyup", "alt"});
        EXPECT_TRUE(shown) << "the window manager shows its switcher while Alt is held, " << state;
        EXPECT_FALSE(whileOpen.empty()) << "a moment is kept while the switcher is open, " << state;
        EXPECT_TRUE(stillOpen) << "the switcher was open until Alt was let go, " << state;
        return whileOpen;
    };
    std::vector<std::int64_t> whileOpen = holdSwitcherOpen("the private window mapped");
    // Minimised, the private window is still listed by the switcher.
    runTool("xdotool", {"windowminimize", "--sync", QString::number(diary)});
    const std::vector<std::int64_t> whileMinimised = holdSwitcherOpen("the private window minimised");
    whileOpen.insert(whileOpen.end(), whileMinimised.begin(), whileMinimised.end());
    ASSERT_TRUE(switcher);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overPrivate, "the private window", 200, 150);
    for (const std::int64_t moment : whileOpen) {
        const auto stored = picture(moment);
        ASSERT_TRUE(stored);
        const bool blanked = isBlankAt(*stored, *switcher);
        EXPECT_TRUE(blanked) << "the switcher, in the picture of moment " << moment;
        leaks += blanked ? 0 : 1;
    }
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets, whileOpen);
}

} // namespace
} // namespace vesperline::desktoptest
