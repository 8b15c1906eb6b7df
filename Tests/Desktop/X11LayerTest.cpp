// The X11 readers against a real X server with a window manager, using the fixture's windows.
#include "DesktopSession.h"

#include "Capture/FrontmostTracker.h"
#include "Platform/Linux/DesktopFileApplications.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11Displays.h"
#include "Platform/Linux/X11UserIdle.h"
#include "Platform/Linux/X11WindowServer.h"
#include "Platform/Linux/X11WindowStack.h"
#include "Platform/Linux/X11Workspace.h"
#include "Support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QThread>

#include <xcb/shape.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

namespace vesperline::platform {
namespace {

using desktoptest::FixtureApp;

class X11LayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_DESKTOP_SESSION();
        x11 = X11Connection::open();
        ASSERT_TRUE(x11) << "no X display";
    }

    std::vector<WindowServerWindow> windowsOf(std::int32_t pid) {
        std::vector<WindowServerWindow> owned;
        for (const WindowServerWindow& window : X11WindowServer(x11).onScreenWindows()) {
            if (window.pid == pid) {
                owned.push_back(window);
            }
        }
        return owned;
    }

    // The X window id (as xdotool takes it) of the process's window with this title.
    QString windowIDOf(std::int32_t pid, const std::string& title) {
        for (const WindowServerWindow& window : windowsOf(pid)) {
            if (window.title == title) {
                return QString::number(window.id);
            }
        }
        return {};
    }

    std::shared_ptr<X11Connection> x11;
    // Names come from the window class then.
    DesktopFileApplications noDesktopFiles{std::vector<std::filesystem::path>{}};
};

TEST_F(X11LayerTest, TheScreenIsOneMainDisplay) {
    const std::vector<DisplayInfo> displays = X11Displays(x11).displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_EQ(displays[0].bounds, (ostrel::Rect{0, 0, 1920, 1080}));
    EXPECT_NE(displays[0].id, 0u);
    EXPECT_EQ(X11Displays(x11).displays(), displays) << "the id stays the same between reads";
}

TEST_F(X11LayerTest, ListsTheFixtureWindowsFrontToBackWithTitlePidAndFrame) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    std::vector<WindowServerWindow> windows;
    ASSERT_TRUE(desktoptest::waitUntil([&] { return (windows = windowsOf(fixture.pid())).size() == 2; }));
    // The logbook window was shown last, so it is in front.
    EXPECT_EQ(windows[0].title, "Fixture Logbook");
    EXPECT_EQ(windows[1].title, "Fixture Notes");
    for (const WindowServerWindow& window : windows) {
        EXPECT_EQ(window.ownerName, "DesktopFixture");
        EXPECT_EQ(window.type, WindowType::normal);
        EXPECT_FALSE(window.alpha.has_value());
        ASSERT_TRUE(window.frame.has_value());
    }
    // The frame holds the client area the fixture asked for, plus the window manager's decorations.
    const ostrel::Rect notes = *windows[1].frame;
    EXPECT_TRUE(notes.contains({100, 120, 640, 480}))
        << notes.x << "," << notes.y << " " << notes.width << "x" << notes.height;
    EXPECT_GT(notes.height, 480);

    desktoptest::runTool("xdotool", {"search", "--name", "Fixture Notes", "windowactivate", "--sync"});
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        windows = windowsOf(fixture.pid());
        return windows.size() == 2 && windows[0].title == "Fixture Notes";
    })) << "activating a window raises it to the front";

    desktoptest::runTool("xdotool", {"search", "--name", "Fixture Logbook", "windowminimize", "--sync"});
    ASSERT_TRUE(desktoptest::waitUntil([&] { return windowsOf(fixture.pid()).size() == 1; }))
        << "a minimised window is not on screen";
}

TEST_F(X11LayerTest, ReadsOpacity) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    // The property is set the way compositors read it.
    const QString id =
        desktoptest::runTool("xdotool", {"search", "--name", "Fixture Notes"}).split('\n').first();
    desktoptest::runTool(
        "xprop", {"-id", id, "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set", "_NET_WM_WINDOW_OPACITY", "0"});
    std::optional<double> alpha;
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        for (const WindowServerWindow& window : windowsOf(fixture.pid())) {
            if (window.title == "Fixture Notes") {
                alpha = window.alpha;
            }
        }
        return alpha.has_value();
    }));
    EXPECT_EQ(*alpha, 0.0);
}

// Windows of our own, without the window manager's frames (override-redirect), drawn as compositing
// desktops draw them: on a plain desktop each covers what it says it draws opaque; once a compositing
// manager runs, none covers anything.
TEST_F(X11LayerTest, AWindowCoversOnlyWhatItDrawsOpaque) {
    std::optional<desktoptest::Compositor> plainDesktop(std::in_place, false);
    if (!plainDesktop->ready()) {
        GTEST_SKIP() << "the session composites of its own";
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_visualid_t argb = 0;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem && !argb;
         xcb_depth_next(&depth)) {
        if (depth.data->depth == 32 && xcb_depth_visuals_length(depth.data) > 0) {
            argb = xcb_depth_visuals(depth.data)->visual_id;
        }
    }
    ASSERT_NE(argb, 0u) << "the server offers no 32-bit visual";
    std::vector<xcb_window_t> made;
    const auto make = [&](int x, bool alpha) {
        const xcb_window_t window = xcb_generate_id(connection);
        if (alpha) {
            const xcb_colormap_t colormap = xcb_generate_id(connection);
            xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, argb);
            const std::uint32_t values[] = {0, 0, 1, colormap};
            xcb_create_window(
                connection, 32, window, screen->root, x, 100, 200, 150, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                argb, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
                values);
        } else {
            const std::uint32_t values[] = {screen->white_pixel, 1};
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, 100, 200, 150, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        }
        made.push_back(window);
        return window;
    };
    const xcb_window_t plain = make(100, false);
    const xcb_window_t clear = make(400, true);
    const xcb_window_t rounded = make(700, false);
    // Its top left corner cut away, as rounded corners are.
    const xcb_rectangle_t kept[] = {{10, 0, 190, 10}, {0, 10, 200, 140}};
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         rounded, 0, 0, 2, kept);
    const xcb_window_t shadowed = make(1000, false);
    const std::uint32_t shadow[] = {10, 20, 5, 15}; // left, right, top, bottom
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, shadowed, x11->gtkFrameExtentsAtom(),
                        XCB_ATOM_CARDINAL, 32, 4, shadow);
    const xcb_window_t faded = make(1300, false);
    const std::uint32_t half = 0x7FFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, faded, x11->opacityAtom(), XCB_ATOM_CARDINAL, 32,
                        1, &half);
    // As GTK 4 windows are: 32 bits, with the part inside their rounded corners declared opaque.
    const xcb_window_t declared = make(1600, true);
    const std::uint32_t opaque[] = {0, 8, 200, 134, 8, 0, 184, 8, 8, 142, 184, 8};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, declared, x11->opaqueRegionAtom(),
                        XCB_ATOM_CARDINAL, 32, 12, opaque);
    for (xcb_window_t window : made) {
        xcb_map_window(connection, window);
    }
    xcb_flush(connection);

    std::map<xcb_window_t, QRegion> covering;
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        covering.clear();
        for (const X11StackedWindow& window : readWindowStack(*x11)) {
            covering[window.window] = window.covering;
        }
        return std::all_of(made.begin(), made.end(),
                           [&](xcb_window_t window) { return covering.count(window); });
    }));
    EXPECT_EQ(covering[plain], QRegion(100, 100, 200, 150));
    EXPECT_TRUE(covering[clear].isEmpty()) << "a 32-bit window is blended with what lies below";
    EXPECT_EQ(covering[rounded], QRegion(700, 100, 200, 150).subtracted(QRegion(700, 100, 10, 10)));
    EXPECT_EQ(covering[shadowed], QRegion(1010, 105, 170, 130)) << "only inside the shadow";
    EXPECT_TRUE(covering[faded].isEmpty()) << "an opacity below full";
    EXPECT_EQ(covering[declared],
              QRegion(1600, 108, 200, 134) + QRegion(1608, 100, 184, 8) + QRegion(1608, 242, 184, 8))
        << "what a 32-bit window declares opaque";

    plainDesktop.reset();
    desktoptest::Compositor composited(true);
    ASSERT_TRUE(composited.ready());
    for (const X11StackedWindow& window : readWindowStack(*x11)) {
        EXPECT_TRUE(window.covering.isEmpty()) << "under a compositing manager, window " << window.window;
        if (window.window == plain) {
            EXPECT_EQ(window.drawnOpaque, QRegion(100, 100, 200, 150)) << "what it draws opaque stays told";
        }
    }
    for (xcb_window_t window : made) {
        xcb_destroy_window(connection, window);
    }
    xcb_flush(connection);
}

TEST_F(X11LayerTest, AKeyboardHeldByAnotherProgramIsSeenWithoutTakingIt) {
    X11WindowServer server(x11);
    EXPECT_EQ(server.keyboardGrab(), KeyboardGrab{}) << "nobody holds it";

    // Another program: a managed window that takes the keyboard, as a password prompt does.
    const std::shared_ptr<X11Connection> other = X11Connection::open();
    ASSERT_TRUE(other);
    xcb_connection_t* connection = other->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto make = [&](int x, int width, bool popup) {
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel, popup ? 1u : 0u};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, 100, width, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        return window;
    };
    const xcb_window_t prompt = make(100, 300, false);
    const auto grab = [&] {
        const auto reply =
            x11Reply(xcb_grab_keyboard_reply(connection,
                                             xcb_grab_keyboard(connection, 0, prompt, XCB_CURRENT_TIME,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                             nullptr));
        return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    };
    // Asking above left nothing held: the program gets the keyboard once its window shows.
    ASSERT_TRUE(desktoptest::waitUntil(grab));
    EXPECT_EQ(server.keyboardGrab(), (KeyboardGrab{true, false}));

    // A menu opened above the windows, as menus take the keyboard too.
    const xcb_window_t menu = make(500, 120, true);
    EXPECT_TRUE(desktoptest::waitUntil([&] { return server.keyboardGrab() == KeyboardGrab{true, true}; }));

    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
    EXPECT_TRUE(desktoptest::waitUntil([&] { return server.keyboardGrab() == KeyboardGrab{}; }));
    xcb_destroy_window(connection, menu);
    xcb_destroy_window(connection, prompt);
    xcb_flush(connection);
}

TEST_F(X11LayerTest, OpenWindowsHoldMinimisedOnesWhichTellTheirProcessAndTitle) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    std::vector<WindowServerWindow> windows;
    ASSERT_TRUE(desktoptest::waitUntil([&] { return (windows = windowsOf(fixture.pid())).size() == 2; }));
    const QString notes = windowIDOf(fixture.pid(), "Fixture Notes");
    ASSERT_FALSE(notes.isEmpty());
    desktoptest::runTool("xdotool", {"windowminimize", notes});
    ASSERT_TRUE(desktoptest::waitUntil([&] { return windowsOf(fixture.pid()).size() == 1; }));
    const auto open = X11WindowServer(x11).openWindows();
    ASSERT_TRUE(open);
    for (const WindowServerWindow& window : windows) {
        EXPECT_NE(std::find(open->begin(), open->end(), window.id), open->end()) << *window.title;
    }

    const auto offScreen = X11WindowServer(x11).offScreenWindows();
    ASSERT_TRUE(offScreen);
    std::vector<WindowServerWindow> minimised;
    std::copy_if(offScreen->begin(), offScreen->end(), std::back_inserter(minimised),
                 [&](const WindowServerWindow& window) { return window.pid == fixture.pid(); });
    ASSERT_EQ(minimised.size(), 1u) << "the window still shown is not among them";
    EXPECT_EQ(QString::number(minimised[0].id), notes);
    EXPECT_EQ(minimised[0].title, "Fixture Notes");
    EXPECT_FALSE(minimised[0].frame);
}

// A panel of another program, its tooltip, a menu of our own, and the window manager's switcher.
TEST_F(X11LayerTest, TellsTheWindowsThatShowOtherWindowsTitlesAndTheActiveOne) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    const auto panelProgram = X11Connection::open();
    ASSERT_TRUE(panelProgram);
    const auto make = [](X11Connection& program, int y, bool popup) {
        xcb_connection_t* connection = program.connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel, popup ? 1u : 0u};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, y, 600, 30, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        return window;
    };
    const xcb_window_t panel = make(*panelProgram, 1040, false);
    const xcb_atom_t dock = panelProgram->ewmh()->_NET_WM_WINDOW_TYPE_DOCK;
    xcb_change_property(panelProgram->connection(), XCB_PROP_MODE_REPLACE, panel,
                        panelProgram->ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1, &dock);
    const xcb_window_t tooltip = make(*panelProgram, 1000, true);
    const xcb_window_t menu = make(*x11, 960, true);
    xcb_map_window(panelProgram->connection(), panel);
    xcb_map_window(panelProgram->connection(), tooltip);
    xcb_flush(panelProgram->connection());
    xcb_map_window(x11->connection(), menu);
    xcb_flush(x11->connection());

    std::map<xcb_window_t, bool> showsTitles; // by client
    std::vector<X11StackedWindow> stack;
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        stack = readWindowStack(*x11);
        showsTitles.clear();
        for (const X11StackedWindow& window : stack) {
            showsTitles[window.client] = window.showsTitles;
        }
        return showsTitles.count(panel) && showsTitles.count(tooltip) && showsTitles.count(menu);
    }));
    EXPECT_TRUE(showsTitles[panel]) << "a panel";
    EXPECT_TRUE(showsTitles[tooltip]) << "a pop-up of the panel's program";
    EXPECT_TRUE(std::none_of(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
        return window.showsTitles && window.pid == fixture.pid();
    })) << "an application's windows";
    const auto activeIn = [&](const std::vector<X11StackedWindow>& windows) {
        return std::find_if(windows.begin(), windows.end(),
                            [](const X11StackedWindow& window) { return window.active; });
    };
    const auto menuShowsTitles = [&] {
        return std::any_of(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
            return window.client == menu && window.showsTitles;
        });
    };
    EXPECT_TRUE(desktoptest::waitUntil([&] {
        stack = readWindowStack(*x11);
        return activeIn(stack) != stack.end() && activeIn(stack)->pid == fixture.pid();
    })) << "the fixture's window is the active one";
    EXPECT_TRUE(menuShowsTitles()) << "a menu of a program other than the active window's";

    // A window of the menu's program comes in front: the menu is its own.
    const xcb_window_t own = make(*x11, 300, false);
    xcb_map_window(x11->connection(), own);
    xcb_flush(x11->connection());
    EXPECT_TRUE(desktoptest::waitUntil([&] {
        // Asked again until the window manager has taken the window on.
        desktoptest::runTool("xdotool", {"windowactivate", QString::number(own)});
        stack = readWindowStack(*x11);
        return activeIn(stack) != stack.end() && activeIn(stack)->client == own && !menuShowsTitles();
    })) << "a menu of the active window's program";

    // The window manager's switcher, held open (its other windows lie outside the screen).
    desktoptest::runTool("xdotool", {"keydown", "alt", "key", "Tab"});
    const auto switcher = [&] {
        return std::find_if(stack.begin(), stack.end(), [&](const X11StackedWindow& window) {
            return window.showsTitles && window.client != panel && window.client != tooltip &&
                   window.client != menu && window.frame.intersects({0, 0, 1920, 1080});
        });
    };
    EXPECT_TRUE(desktoptest::waitUntil([&] {
        stack = readWindowStack(*x11);
        return switcher() != stack.end();
    })) << "the switcher shows titles";
    desktoptest::runTool("xdotool", {"keyup", "alt"});
    EXPECT_TRUE(desktoptest::waitUntil([&] {
        stack = readWindowStack(*x11);
        return switcher() == stack.end();
    })) << "and goes";
    xcb_destroy_window(x11->connection(), menu);
    xcb_destroy_window(x11->connection(), own);
    xcb_flush(x11->connection());
}

// Window properties of the root set for one test, put back as they were when it ends: the session's
// window manager reads and writes them too.
class RootWindowProperties {
  public:
    explicit RootWindowProperties(X11Connection& x11) : x11_(x11) {}
    ~RootWindowProperties() {
        for (const auto& [property, windows] : kept_) {
            if (windows.empty()) {
                xcb_delete_property(x11_.connection(), x11_.root(), property);
            } else {
                change(property, windows);
            }
        }
        xcb_flush(x11_.connection());
    }
    RootWindowProperties(const RootWindowProperties&) = delete;
    RootWindowProperties& operator=(const RootWindowProperties&) = delete;

    void set(xcb_atom_t property, const std::vector<std::uint32_t>& windows) {
        if (!kept_.count(property)) {
            kept_[property] =
                x11_.cardinalsProperty(x11_.requestProperty(x11_.root(), property, XCB_ATOM_WINDOW));
        }
        change(property, windows);
        xcb_flush(x11_.connection());
    }

  private:
    void change(xcb_atom_t property, const std::vector<std::uint32_t>& windows) {
        xcb_change_property(x11_.connection(), XCB_PROP_MODE_REPLACE, x11_.root(), property, XCB_ATOM_WINDOW,
                            32, static_cast<std::uint32_t>(windows.size()), windows.data());
    }

    X11Connection& x11_;
    // Empty where the root had none.
    std::map<xcb_atom_t, std::vector<std::uint32_t>> kept_;
};

// A window manager that puts each window it manages in an override-redirect frame of its own, as IceWM
// and Fluxbox do: the application's window, which carries WM_STATE two levels below the root, is what
// the frame stands for (its process, the active window), and the frame is no pop-up of the window
// manager. The window manager's own pop-ups, drawn in a child window or not, still are.
TEST_F(X11LayerTest, AnOverrideRedirectFrameStandsForTheWindowItHolds) {
    const auto manager = X11Connection::open();
    const auto application = X11Connection::open();
    ASSERT_TRUE(manager && application);
    xcb_connection_t* wm = manager->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(wm)).data;
    const auto make = [&](X11Connection& program, xcb_window_t parent, const QRect& place,
                          bool overrideRedirect) {
        xcb_connection_t* connection = program.connection();
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel, overrideRedirect ? 1u : 0u};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent, std::int16_t(place.x()),
                          std::int16_t(place.y()), std::uint16_t(place.width()),
                          std::uint16_t(place.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        return window;
    };
    // The manager stands for the session's window manager, as EWMH names one.
    RootWindowProperties root(*x11);
    root.set(x11->ewmh()->_NET_SUPPORTING_WM_CHECK, {make(*manager, screen->root, {0, 0, 1, 1}, true)});

    // The application's window, made at the root as applications make theirs, taken into the frame
    // (through a container, as IceWM has it) before it shows.
    const xcb_window_t client = make(*application, screen->root, {0, 0, 400, 300}, false);
    xcb_flush(application->connection());
    x11Reply(xcb_get_input_focus_reply(application->connection(),
                                       xcb_get_input_focus(application->connection()), nullptr));
    const QRect framePlace(300, 200, 410, 330);
    const xcb_window_t frame = make(*manager, screen->root, framePlace, true);
    const xcb_window_t container = make(*manager, frame, {5, 25, 400, 300}, false);
    xcb_reparent_window(wm, client, container, 0, 0);
    const std::uint32_t normalState[] = {1, XCB_NONE};
    xcb_change_property(wm, XCB_PROP_MODE_REPLACE, client, manager->wmStateAtom(), manager->wmStateAtom(), 32,
                        2, normalState);
    // Its switcher, and a menu whose items are child windows holding no client.
    const xcb_window_t switcher = make(*manager, screen->root, {800, 400, 300, 100}, true);
    const xcb_window_t menu = make(*manager, screen->root, {1200, 400, 150, 200}, true);
    xcb_map_window(wm, make(*manager, menu, {0, 0, 150, 20}, false));
    for (xcb_window_t window : {client, container, frame, switcher, menu}) {
        xcb_map_window(wm, window);
    }
    xcb_flush(wm);
    root.set(x11->ewmh()->_NET_ACTIVE_WINDOW, {client});

    std::map<xcb_window_t, X11StackedWindow> shown;
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        shown.clear();
        for (const X11StackedWindow& window : readWindowStack(*x11)) {
            shown[window.window] = window;
        }
        return shown.count(frame) && shown.count(switcher) && shown.count(menu);
    }));
    const X11StackedWindow& framed = shown[frame];
    EXPECT_EQ(framed.client, client) << "the window that carries WM_STATE";
    EXPECT_EQ(framed.pid, std::int32_t(QCoreApplication::applicationPid())) << "the process of the client";
    EXPECT_EQ(framed.frame, (ostrel::Rect{300, 200, 410, 330}));
    EXPECT_FALSE(framed.showsTitles) << "an application's window in the window manager's frame";
    EXPECT_TRUE(framed.active) << "_NET_ACTIVE_WINDOW names the client";
    for (xcb_window_t popup : {switcher, menu}) {
        EXPECT_EQ(shown[popup].client, popup);
        EXPECT_TRUE(shown[popup].showsTitles) << "a pop-up of the window manager, window " << popup;
        EXPECT_FALSE(shown[popup].active);
    }
}

// IceWM leaves the order of its stacking list behind when it raises a window: the X server's order
// counts.
TEST_F(X11LayerTest, WindowsAreListedInTheServersStackingOrderWhereTheWindowManagersListLags) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    const QString notes = windowIDOf(fixture.pid(), "Fixture Notes");
    const QString logbook = windowIDOf(fixture.pid(), "Fixture Logbook");
    ASSERT_FALSE(notes.isEmpty() || logbook.isEmpty());
    desktoptest::runTool("xdotool", {"windowactivate", "--sync", logbook});
    std::vector<WindowServerWindow> windows;
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        windows = windowsOf(fixture.pid());
        return windows.size() == 2 && windows[0].title == "Fixture Logbook";
    }));

    // The list says the notes lie on top, bottom to top.
    RootWindowProperties root(*x11);
    root.set(x11->ewmh()->_NET_CLIENT_LIST_STACKING, {logbook.toUInt(), notes.toUInt()});
    windows = windowsOf(fixture.pid());
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, "Fixture Logbook") << "in front, as the server stacks it";
    EXPECT_EQ(windows[1].title, "Fixture Notes");
}

TEST_F(X11LayerTest, NamesTheApplicationByDesktopFileElseWindowTitle) {
    QProcessEnvironment launched;
    launched.insert("GIO_LAUNCHED_DESKTOP_FILE",
                    "/usr/share/applications/org.vesperline.DesktopFixture.desktop");
    FixtureApp fromLauncher(launched);
    FixtureApp plain;
    ASSERT_TRUE(fromLauncher.started() && plain.started());
    X11Workspace workspace(x11, noDesktopFiles);
    const auto launchedApp = workspace.runningApplication(fromLauncher.pid());
    ASSERT_TRUE(launchedApp);
    EXPECT_EQ(launchedApp->bundleID, "org.vesperline.DesktopFixture");
    // No desktop file installed names it: the title of its first window does, as a taskbar shows it.
    EXPECT_EQ(launchedApp->name, "Fixture Notes");
    EXPECT_EQ(launchedApp->pid, fromLauncher.pid());
    const auto plainApp = workspace.runningApplication(plain.pid());
    ASSERT_TRUE(plainApp);
    EXPECT_EQ(plainApp->bundleID, "DesktopFixture");
    EXPECT_FALSE(workspace.runningApplication(-5).has_value());
}

TEST_F(X11LayerTest, NamesTheApplicationAsItsDesktopFileDoes) {
    testsupport::TemporaryDirectory data;
    const auto install = [&](const std::string& file, const std::string& text) {
        std::filesystem::create_directories(data.path() / "applications");
        std::ofstream(data.path() / "applications" / file) << "[Desktop Entry]\nType=Application\n" << text;
    };
    install("org.example.Atlas.desktop", "Name=Atlas Maps\nName[de]=Atlas Karten\n");
    // Found by the window class a real xterm gives.
    install("terminal.desktop", "Name=Terminal Emulator\nStartupWMClass=XTerm\n");
    FixtureApp atlas(desktoptest::launchedAs("org.example.Atlas"));
    FixtureApp plain;
    desktoptest::InstalledProgram xterm("xterm", {"-e", "sleep", "60"});
    ASSERT_TRUE(atlas.started() && plain.started() && xterm.started());
    ASSERT_TRUE(atlas.canvas(600, 100, 200, 100, "atlas", "Atlas"));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !windowsOf(xterm.pid()).empty(); }));

    const struct {
        const char* locale;
        std::int32_t pid;
        const char* id;
        const char* name;
    } cases[] = {
        {"en_GB.UTF-8", atlas.pid(), "org.example.Atlas", "Atlas Maps"},
        {"de_DE.UTF-8", atlas.pid(), "org.example.Atlas", "Atlas Karten"},
        {"en_GB.UTF-8", xterm.pid(), "terminal", "Terminal Emulator"},
        // No desktop file: the window's title.
        {"en_GB.UTF-8", plain.pid(), "DesktopFixture", "Fixture Notes"},
    };
    for (const auto& c : cases) {
        DesktopFileApplications installed({data.path()}, c.locale);
        X11Workspace workspace(x11, installed);
        const auto application = workspace.runningApplication(c.pid);
        ASSERT_TRUE(application) << c.name;
        EXPECT_EQ(application->bundleID, c.id) << "the desktop file's id, whichever id the window gives";
        EXPECT_EQ(application->name, c.name);
    }
}

TEST_F(X11LayerTest, TheFrontmostApplicationIsToldAgainWhenItsWindowNamesItsApplicationLate) {
    testsupport::TemporaryDirectory data;
    std::filesystem::create_directories(data.path() / "applications");
    std::ofstream(data.path() / "applications" / "org.example.Late.desktop")
        << "[Desktop Entry]\nType=Application\nName=Late Notes\n";
    DesktopFileApplications installed({data.path()}, "en_GB.UTF-8");
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    X11Workspace workspace(x11, installed);
    std::vector<std::optional<RunningApplication>> changes;
    workspace.setActivationHandler(
        [&](std::optional<RunningApplication> application) { changes.push_back(application); });
    const QString notes = windowIDOf(fixture.pid(), "Fixture Notes");
    desktoptest::runTool("xdotool", {"windowactivate", "--sync", notes});
    ASSERT_TRUE(desktoptest::waitUntil(
        [&] { return !changes.empty() && changes.back() && changes.back()->pid == fixture.pid(); }));
    EXPECT_EQ(changes.back()->bundleID, "DesktopFixture");
    EXPECT_EQ(changes.back()->name, "Fixture Notes");
    EXPECT_FALSE(changes.back()->desktopFileKnown);
    // Named by its title while no desktop file names it: a new title is a new name.
    desktoptest::runTool("xprop",
                         {"-id", notes, "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME", "Renamed Notes"});
    ASSERT_TRUE(
        desktoptest::waitUntil([&] { return changes.back() && changes.back()->name == "Renamed Notes"; }));

    // As GTK does once the window shows.
    desktoptest::runTool("xprop", {"-id", notes, "-f", "_GTK_APPLICATION_ID", "8u", "-set",
                                   "_GTK_APPLICATION_ID", "org.example.Late"});
    ASSERT_TRUE(desktoptest::waitUntil(
        [&] { return changes.back() && changes.back()->bundleID == "org.example.Late"; }));
    EXPECT_EQ(changes.back()->name, "Late Notes");
    EXPECT_TRUE(changes.back()->desktopFileKnown);
    EXPECT_EQ(workspace.frontmostApplication(), changes.back());
}

TEST_F(X11LayerTest, ListsEachRunningApplicationWithWindowsOnce) {
    FixtureApp fromLauncher(desktoptest::launchedAs("org.vesperline.DesktopFixture"));
    FixtureApp plain;
    ASSERT_TRUE(fromLauncher.started() && plain.started());
    ASSERT_TRUE(fromLauncher.canvas(600, 100, 200, 100, "one", "Fixture One"));
    ASSERT_TRUE(plain.canvas(600, 300, 200, 100, "two", "Fixture Two"));
    X11Workspace workspace(x11, noDesktopFiles);
    std::map<std::string, int> listed;
    for (const RunningApplication& application : workspace.runningApplications()) {
        ++listed[application.bundleID.value_or("")];
    }
    // The plain fixture shows several windows; it is listed once all the same.
    EXPECT_EQ(listed["org.vesperline.DesktopFixture"], 1);
    EXPECT_EQ(listed["DesktopFixture"], 1);
}

TEST_F(X11LayerTest, TwoWindowsOfOneProcessAreEachTheApplicationTheirClassNames) {
    testsupport::TemporaryDirectory data;
    std::filesystem::create_directories(data.path() / "applications");
    std::ofstream(data.path() / "applications" / "org.example.Writer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Writer\nStartupWMClass=suite-writer\n";
    std::ofstream(data.path() / "applications" / "org.example.Sheets.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sheets\nStartupWMClass=suite-sheets\n";
    DesktopFileApplications installed({data.path()}, "");
    // Launched from the writer's desktop file, which shows first.
    FixtureApp suite(desktoptest::launchedAs("org.example.Writer"));
    ASSERT_TRUE(suite.started());
    ASSERT_TRUE(suite.canvas(100, 100, 300, 200, "draft", "Suite Writer", "suite-writer"));
    ASSERT_TRUE(suite.canvas(600, 100, 300, 200, "ledger", "Suite Sheets", "suite-sheets"));
    X11Workspace workspace(x11, installed);

    // What the picker offers, once the window manager lists the second window too.
    std::map<std::string, std::int32_t> listed;
    EXPECT_TRUE(desktoptest::waitUntil([&] {
        listed.clear();
        for (const RunningApplication& application : workspace.runningApplications()) {
            listed[application.bundleID.value_or("")] = application.pid;
        }
        return listed.count("org.example.Writer") && listed.count("org.example.Sheets");
    }));
    EXPECT_EQ(listed["org.example.Writer"], suite.pid());
    EXPECT_EQ(listed["org.example.Sheets"], suite.pid());

    // What the recorder takes as frontmost.
    const struct {
        const char* title;
        const char* id;
        const char* other;
    } cases[] = {{"Suite Sheets", "org.example.Sheets", "org.example.Writer"},
                 {"Suite Writer", "org.example.Writer", "org.example.Sheets"}};
    for (const auto& c : cases) {
        desktoptest::runTool("xdotool", {"windowactivate", "--sync", windowIDOf(suite.pid(), c.title)});
        std::optional<RunningApplication> front;
        EXPECT_TRUE(desktoptest::waitUntil([&] {
            front = workspace.frontmostApplication();
            return front && front->bundleID == c.id;
        })) << c.title;
        ASSERT_TRUE(front);
        EXPECT_EQ(front->pid, suite.pid());
        EXPECT_EQ(std::count(front->otherIDs.begin(), front->otherIDs.end(), c.other), 0)
            << "a setting for the other application leaves " << c.title << " alone";
    }
}

TEST_F(X11LayerTest, ReportsTheFrontmostApplicationAndItsChanges) {
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    X11Workspace workspace(x11, noDesktopFiles);
    std::vector<std::optional<RunningApplication>> changes;
    workspace.setActivationHandler(
        [&](std::optional<RunningApplication> application) { changes.push_back(application); });
    desktoptest::runTool("xdotool", {"search", "--name", "Fixture Notes", "windowactivate", "--sync"});
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !changes.empty() && changes.back(); }));
    EXPECT_EQ(changes.back()->pid, fixture.pid());
    EXPECT_EQ(workspace.frontmostApplication(), changes.back());
}

TEST_F(X11LayerTest, AnApplicationWhoseActiveWindowWasDestroyedIsNoLongerFrontmost) {
    X11Workspace workspace(x11, noDesktopFiles);
    std::vector<std::optional<RunningApplication>> changes;
    workspace.setActivationHandler(
        [&](std::optional<RunningApplication> application) { changes.push_back(application); });
    std::int32_t gone = 0;
    {
        desktoptest::InstalledProgram xterm("xterm", {"-title", "Leaving Xterm"});
        ASSERT_TRUE(xterm.started());
        gone = xterm.pid();
        QString window;
        ASSERT_TRUE(
            desktoptest::waitUntil([&] { return !(window = windowIDOf(gone, "Leaving Xterm")).isEmpty(); }));
        desktoptest::runTool("xdotool", {"windowactivate", "--sync", window});
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return !changes.empty() && changes.back() && changes.back()->pid == gone; }));
    }
    // Where no other window takes the focus, the window manager goes on naming the destroyed window as
    // the active one.
    const auto named = [&](const std::optional<RunningApplication>& application) {
        return application && application->pid == gone;
    };
    EXPECT_TRUE(desktoptest::waitUntil([&] { return !named(changes.back()); }));
    EXPECT_FALSE(named(workspace.frontmostApplication()));
}

TEST_F(X11LayerTest, ReportsAnApplicationOnceWhenItShowsItsFirstWindow) {
    FixtureApp running;
    ASSERT_TRUE(running.started());
    X11Workspace workspace(x11, noDesktopFiles);
    std::vector<RunningApplication> launches;
    workspace.setLaunchHandler([&](RunningApplication application) { launches.push_back(application); });
    ASSERT_TRUE(running.canvas(600, 100, 200, 100, "later", "Fixture Later"));
    FixtureApp launched;
    ASSERT_TRUE(launched.started());
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !launches.empty(); }));
    desktoptest::waitUntil([] { return false; }, 0.5);
    ASSERT_EQ(launches.size(), 1u) << "its second window and a new window of a running one are no launch";
    EXPECT_EQ(launches[0].pid, launched.pid());
    EXPECT_EQ(launches[0].bundleID, "DesktopFixture");
}

TEST_F(X11LayerTest, TheFrontmostTrackerSeesOneChangePerActivatedApplication) {
    FixtureApp first;
    FixtureApp second;
    ASSERT_TRUE(first.started() && second.started());
    // Its desktop file names it: without one each window is named by its own title.
    testsupport::TemporaryDirectory data;
    std::filesystem::create_directories(data.path() / "applications");
    std::ofstream(data.path() / "applications" / "fixture.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fixture\nStartupWMClass=DesktopFixture\n";
    DesktopFileApplications installed({data.path()}, "en_GB.UTF-8");
    X11Workspace workspace(x11, installed);
    FrontmostTracker tracker;
    std::vector<std::optional<FrontmostApp>> changes;
    tracker.setOnChange([&](const std::optional<FrontmostApp>& app) { changes.push_back(app); });
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        tracker.start(workspace);
        return tracker.current() && tracker.current()->pid == second.pid();
    })) << "the application started last is frontmost";
    changes.clear();

    const QString firstNotes = windowIDOf(first.pid(), "Fixture Notes");
    const QString firstLogbook = windowIDOf(first.pid(), "Fixture Logbook");
    desktoptest::runTool("xdotool", {"windowactivate", "--sync", firstNotes});
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !changes.empty(); }));
    desktoptest::runTool("xdotool", {"windowactivate", "--sync", firstLogbook});
    desktoptest::waitUntil([] { return false; }, 0.5);
    ASSERT_EQ(changes.size(), 1u) << "another window of the same application is no change";
    ASSERT_TRUE(changes[0]);
    EXPECT_EQ(changes[0]->pid, first.pid());
    EXPECT_EQ(changes[0]->bundleID, "fixture");
}

TEST_F(X11LayerTest, IdleTimeResetsOnInput) {
    X11UserIdle idle(x11);
    ASSERT_TRUE(desktoptest::waitUntil([&] { return idle.secondsSinceLastInput().value_or(0) >= 0.5; }));
    desktoptest::runTool("xdotool", {"mousemove", "--sync", "300", "300"});
    const auto afterInput = idle.secondsSinceLastInput();
    ASSERT_TRUE(afterInput);
    EXPECT_LT(*afterInput, 0.5);
}

} // namespace
} // namespace vesperline::platform
