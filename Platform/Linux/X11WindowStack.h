#pragma once

#include "Platform/Linux/X11Connection.h"
#include "Support/Rect.h"

#include <QRegion>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesperline::platform {

// One window on screen as the X server stacks it: a child of the root that is shown, with its
// owner. Unlike the window manager's client list this holds every mapped window, override-redirect
// menus, tooltips and pop-ups included.
struct X11StackedWindow {
    // The child of the root: the window manager's frame around a managed window.
    xcb_window_t window = XCB_NONE;
    // The application's own window inside the frame (the window itself when it has no frame).
    xcb_window_t client = XCB_NONE;
    // Global screen coordinates of the whole window, decorations and border included.
    ostrel::Rect frame;
    // Global screen coordinates of the client window: the frame less its title bar and borders. Absent
    // when the server cannot tell.
    std::optional<ostrel::Rect> clientArea;
    // The process that made the client window; absent when the server cannot tell.
    std::optional<std::int32_t> pid;
    // What of the screen it hides from what lies below it (`coveringRegion`): nothing when a
    // compositor may draw it translucent, and never its rounded corners or its toolkit's shadow.
    QRegion covering;
    // What it draws opaque by what it says of itself: `covering` as if no compositing manager ran.
    // What the user sees of a window below, not what is sure to stay unseen.
    QRegion drawnOpaque;
    // It shows other windows' titles (`TitleWindows::showsTitles`): a panel, a notification, a
    // switcher or menu of the window manager, a pop-up of a panel.
    bool showsTitles = false;
    // Its client is the active window (`_NET_ACTIVE_WINDOW`).
    bool active = false;
    // It is an override-redirect window with no client inside: a menu, a tooltip, a pop-up that no
    // window manager holds in a frame.
    bool popup = false;
    // Its client says it is the desktop itself (`_NET_WM_WINDOW_TYPE_DESKTOP`): its background and icons.
    bool desktop = false;
    // A compositing manager draws the screen (the screen's `_NET_WM_CM_Sn` is owned, or cannot be
    // read): the window's own pixels are kept apart from the screen's (`X11WindowContents`).
    bool composited = false;

    bool operator==(const X11StackedWindow&) const = default;
};

// The part of a window to blank that shows on screen.
struct X11VisiblePart {
    xcb_window_t window = XCB_NONE;
    // Global screen coordinates.
    QRegion region;

    bool operator==(const X11VisiblePart&) const = default;
};

// The shown children of the root, bottom to top, each with its client and owning process (the
// process of the client window, `windowProcess`), what it covers, whether it shows other windows'
// titles and whether it is the active one. Requests are sent in batches, so a read costs a few round
// trips whatever the number of windows. Empty when the tree cannot be read.
std::vector<X11StackedWindow> readWindowStack(X11Connection& x11);

// What shows of the windows `toBlank` picks from `stack` (bottom to top) within `area`: each one's
// frame less what the windows above it cover, top window first. A window in front stays
// whole: it is what the user works in. Windows of which nothing shows are left out.
std::vector<X11VisiblePart> visibleParts(const std::vector<X11StackedWindow>& stack,
                                         const std::function<bool(const X11StackedWindow&)>& toBlank,
                                         const ostrel::Rect& area);

// What shows of the active window itself within `area`: its client area (the whole frame where it
// cannot be read) less the frames of every window above it, whatever those let through (their pixels
// are not the active window's). Empty when no window of `stack` is active.
QRegion activeWindowPart(const std::vector<X11StackedWindow>& stack, const ostrel::Rect& area);

} // namespace vesperline::platform
