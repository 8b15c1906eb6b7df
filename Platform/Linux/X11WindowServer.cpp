/*
 * Reads the X desktop's application windows for the rest of the program: those shown, listed top
 * first with frames, opacity and the parts they hide of what lies below, and those open but not
 * shown, with less about them. Each read sends every request for every window before waiting on
 * any reply, then takes every reply in the same order, even for windows it skips, so none is left
 * pending on the shared connection. The on-screen order merges the window manager's stacking list
 * with the server's stack from `readWindowStack`. The keyboard probe is a hidden input-only window
 * made at the first ask, guarded by `probeMutex_` and destroyed with the object.
 */
#include "Platform/Linux/X11WindowServer.h"

#include "Platform/Linux/X11WindowProcess.h"
#include "Platform/Linux/X11WindowStack.h"

#include <algorithm>
#include <limits>
#include <map>

namespace vesperline::platform {

namespace {

// All the requests for one window, sent together so that the round trips for a whole list overlap;
// replies are taken later in the order they were sent.
struct WindowRequests {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t netName, name, type, state, opacity, extents, windowClass, transientFor;
    X11WindowProcessRequest process;
};

// A rounded shape is many thin rows of pixels; what lies behind is cut around each of them. Its few
// largest rectangles say nearly as much, and leaving a part out only counts it as not covering.
constexpr std::size_t coveringParts = 8;

// Keeps at most `coveringParts` rectangles of `region`, largest area first, so a window's opaque
// area stays small however finely its shape is cut. The area is computed in 64 bits so a large
// window's width times height cannot overflow `int`.
std::vector<ostrel::Rect> largestParts(const QRegion& region) {
    std::vector<QRect> parts(region.begin(), region.end());
    std::sort(parts.begin(), parts.end(), [](const QRect& a, const QRect& b) {
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });
    // With fewer parts than the limit, all are kept; `resize` never grows the vector here.
    parts.resize(std::min(parts.size(), coveringParts));
    std::vector<ostrel::Rect> rects;
    for (const QRect& part : parts) {
        rects.push_back({double(part.x()), double(part.y()), double(part.width()), double(part.height())});
    }
    return rects;
}

// WM_CLASS holds the instance name and then the class name: the class is preferred, the instance
// is used when the class is missing or empty, and an empty name results when the property is
// absent.
std::string ownerNameOf(const std::vector<std::string>& windowClass) {
    if (windowClass.size() >= 2 && !windowClass[1].empty()) {
        return windowClass[1];
    }
    return windowClass.empty() ? std::string() : windowClass[0];
}

} // namespace

X11WindowServer::X11WindowServer(std::shared_ptr<X11Connection> x11) : x11_(std::move(x11)) {}

// The probe exists only if `keyboardGrab` was called; it is destroyed and flushed so the server
// drops it before the connection may close.
X11WindowServer::~X11WindowServer() {
    if (probe_ != XCB_NONE) {
        xcb_destroy_window(x11_->connection(), probe_);
        xcb_flush(x11_->connection());
    }
}

// Every window the window manager lists as open, in the list's order; absent when the property is
// missing or is not a list of 32-bit window ids.
std::optional<std::vector<std::uint32_t>> X11WindowServer::openWindows() {
    X11Connection& x11 = *x11_;
    const auto reply = x11Reply(
        xcb_get_property_reply(x11.connection(),
                               x11.requestProperty(x11.root(), x11.ewmh()->_NET_CLIENT_LIST, XCB_ATOM_WINDOW,
                                                   std::numeric_limits<std::uint32_t>::max() / 4),
                               nullptr));
    // A malformed or missing list is told apart from an empty one: the caller gets nothing rather
    // than zero windows.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW) {
        return std::nullopt;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length counts bytes here, four to each window id.
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// Tells whether another client holds the keyboard by trying to grab it for a never-mapped probe
// window. A free keyboard cannot be granted to such a window, so only a status of already grabbed
// or frozen means someone else holds it.
KeyboardGrab X11WindowServer::keyboardGrab() {
    xcb_connection_t* connection = x11_->connection();
    // A grab whose reply failed counts as not viewable, so an error never reads as a held
    // keyboard.
    std::uint8_t status = XCB_GRAB_STATUS_NOT_VIEWABLE;
    {
        // Several threads may ask at once; the lock keeps the probe from being created twice and
        // keeps grab and ungrab paired.
        std::lock_guard lock(probeMutex_);
        if (probe_ == XCB_NONE) {
            probe_ = xcb_generate_id(connection);
            // A 1×1 input-only window just off the top left corner, never mapped, with no event
            // mask.
            xcb_create_window(connection, 0, probe_, x11_->root(), -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        const auto reply =
            x11Reply(xcb_grab_keyboard_reply(connection,
                                             xcb_grab_keyboard(connection, 0, probe_, XCB_CURRENT_TIME,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                             nullptr));
        if (reply) {
            status = reply->status;
        }
        // Never expected, as the window is never shown; should the server grant it all the same, it is
        // given back at once.
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
            xcb_flush(connection);
        }
    }
    // A frozen keyboard is held by another client's grab too.
    const bool held = status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
    // The popup search costs a full tree read, so it runs only when the keyboard is held.
    return {held, held && popupShown()};
}

// Whether an unmanaged window (override-redirect, as menus and popups are) is shown above every
// managed window and is smaller than the screen. The root's children come bottom to top, so the
// loop walks down from the last one.
bool X11WindowServer::popupShown() {
    X11Connection& x11 = *x11_;
    xcb_connection_t* connection = x11.connection();
    const auto tree =
        x11Reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, x11.root()), nullptr));
    const auto root =
        x11Reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, x11.root()), nullptr));
    if (!tree || !root) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All attribute and geometry requests go out before any reply is read.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(connection, children[i]));
        geometries.push_back(xcb_get_geometry(connection, children[i]));
    }
    bool found = false;
    bool belowManaged = false;
    // Top down, until the first window the window manager manages.
    for (int i = count - 1; i >= 0; --i) {
        const auto attribute = x11Reply(xcb_get_window_attributes_reply(connection, attributes[i], nullptr));
        const auto geometry = x11Reply(xcb_get_geometry_reply(connection, geometries[i], nullptr));
        if (found || belowManaged || !attribute || !geometry ||
            attribute->map_state != XCB_MAP_STATE_VIEWABLE ||
            attribute->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue; // every reply is still read, so none is left waiting
        }
        // The topmost shown managed window ends the search: override-redirect windows below it are
        // not counted as popups.
        if (!attribute->override_redirect) {
            belowManaged = true;
            continue;
        }
        // Window managers keep helper windows out of sight; a compositor's overlay and a screen locker
        // cover the whole screen.
        const ostrel::Rect frame{double(geometry->x), double(geometry->y), double(geometry->width),
                                 double(geometry->height)};
        // A window wholly off screen counts for nothing. A 1920×1080 screen with an
        // override-redirect window of 1920×1080 at 0,0 gives false, while one of 300×200 at
        // 100,100 gives true.
        const bool shows = frame.intersects({0, 0, double(root->width), double(root->height)});
        found = shows && (geometry->width < root->width || geometry->height < root->height);
    }
    return found;
}

// Maps a window's `_NET_WM_WINDOW_TYPE` list to a `WindowType`: the three menu kinds all become
// menu, and a list holding only unknown types gives other.
WindowType X11WindowServer::typeOf(const std::vector<std::uint32_t>& types) const {
    const xcb_ewmh_connection_t& ewmh = *x11_->ewmh();
    const std::pair<xcb_atom_t, WindowType> known[] = {
        {ewmh._NET_WM_WINDOW_TYPE_NORMAL, WindowType::normal},
        {ewmh._NET_WM_WINDOW_TYPE_DIALOG, WindowType::dialog},
        {ewmh._NET_WM_WINDOW_TYPE_UTILITY, WindowType::utility},
        {ewmh._NET_WM_WINDOW_TYPE_TOOLBAR, WindowType::toolbar},
        {ewmh._NET_WM_WINDOW_TYPE_MENU, WindowType::menu},
        {ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, WindowType::menu},
        {ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, WindowType::menu},
        {ewmh._NET_WM_WINDOW_TYPE_SPLASH, WindowType::splash},
        {ewmh._NET_WM_WINDOW_TYPE_DOCK, WindowType::dock},
        {ewmh._NET_WM_WINDOW_TYPE_DESKTOP, WindowType::desktop},
        {ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, WindowType::notification},
    };
    // The first type the window lists that we know wins; a window that lists none is normal.
    for (std::uint32_t type : types) {
        for (const auto& [atom, windowType] : known) {
            if (atom == type) {
                return windowType;
            }
        }
    }
    return types.empty() ? WindowType::normal : WindowType::other;
}

// Shown application windows, topmost first, each with the region it hides below it.
std::vector<WindowServerWindow> X11WindowServer::onScreenWindows() {
    X11Connection& x11 = *x11_;
    // Bottom to top, as the window manager keeps it.
    std::vector<std::uint32_t> stacking = x11.cardinalsProperty(
        x11.requestProperty(x11.root(), x11.ewmh()->_NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW,
                            std::numeric_limits<std::uint32_t>::max() / 4));
    // What each window hides of what lies below it, by the same rule as the blanking of the capture, and
    // where the X server stacks it: some window managers leave their list's order behind when they raise
    // a window (IceWM), so the server's order counts for the windows it shows.
    const std::vector<X11StackedWindow> stack = readWindowStack(x11);
    // A client that appears more than once in the stack has its covering regions united, and its
    // highest position wins.
    std::map<xcb_window_t, QRegion> covering;
    std::map<xcb_window_t, std::size_t> shownAt; // bottom to top
    for (std::size_t i = 0; i < stack.size(); ++i) {
        covering[stack[i].client] += stack[i].covering;
        shownAt[stack[i].client] = i;
    }
    // Windows the server does not show keep the list's order, beneath the others.
    std::stable_sort(stacking.begin(), stacking.end(), [&](std::uint32_t lower, std::uint32_t upper) {
        const auto lowerAt = shownAt.find(lower);
        const auto upperAt = shownAt.find(upper);
        if (lowerAt == shownAt.end() || upperAt == shownAt.end()) {
            return lowerAt == shownAt.end() && upperAt != shownAt.end();
        }
        return lowerAt->second < upperAt->second;
    });
    std::reverse(stacking.begin(), stacking.end());
    return readWindows(stacking, &covering);
}

// Open windows that are not shown (unmapped or marked hidden); absent when the client list cannot
// be read.
std::optional<std::vector<WindowServerWindow>> X11WindowServer::offScreenWindows() {
    const std::optional<std::vector<std::uint32_t>> open = openWindows();
    if (!open) {
        return std::nullopt;
    }
    return readWindows(*open, nullptr);
}

// Reads the listed windows in the given order and keeps only those whose shown state matches the
// mode: shown ones when `covering` is given, the others when it is null. Desktop windows are
// dropped in both modes.
std::vector<WindowServerWindow>
X11WindowServer::readWindows(const std::vector<std::uint32_t>& ids,
                             const std::map<xcb_window_t, QRegion>* covering) {
    const bool onScreen = covering != nullptr;
    X11Connection& x11 = *x11_;
    xcb_connection_t* connection = x11.connection();
    xcb_ewmh_connection_t& ewmh = *x11.ewmh();
    const xcb_get_property_cookie_t activeRequest =
        x11.requestProperty(x11.root(), ewmh._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);

    std::vector<WindowRequests> requests;
    requests.reserve(ids.size());
    for (xcb_window_t window : ids) {
        requests.push_back({window, xcb_get_window_attributes(connection, window),
                            xcb_get_geometry(connection, window),
                            xcb_translate_coordinates(connection, window, x11.root(), 0, 0),
                            x11.requestProperty(window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING),
                            x11.requestProperty(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY),
                            x11.requestProperty(window, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM),
                            x11.requestProperty(window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM),
                            x11.requestProperty(window, x11.opacityAtom(), XCB_ATOM_CARDINAL),
                            x11.requestProperty(window, ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL),
                            x11.requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                            x11.requestProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1),
                            requestWindowProcess(x11, window)});
    }

    // The active window is read after all requests are sent, so its reply comes first in the
    // queue.
    const auto active = x11.cardinalProperty(activeRequest);
    std::vector<WindowServerWindow> windows;
    for (WindowRequests& request : requests) {
        // Every reply is read before any `continue`, so a skipped window leaves no reply waiting.
        const auto attributes =
            x11Reply(xcb_get_window_attributes_reply(connection, request.attributes, nullptr));
        const auto geometry = x11Reply(xcb_get_geometry_reply(connection, request.geometry, nullptr));
        const auto origin = x11Reply(xcb_translate_coordinates_reply(connection, request.origin, nullptr));
        auto netName = x11.stringProperty(request.netName);
        auto name = x11.stringProperty(request.name);
        const auto pid = windowProcess(x11, request.process);
        const auto types = x11.cardinalsProperty(request.type);
        const auto states = x11.cardinalsProperty(request.state);
        const auto opacity = x11.cardinalProperty(request.opacity);
        const auto extents = x11.cardinalsProperty(request.extents);
        const auto windowClass = x11.stringsProperty(request.windowClass);
        const auto transientFor = x11.cardinalProperty(request.transientFor);

        // A window that is gone says nothing. Windows on other desktops are unmapped by the window
        // manager; minimised ones are hidden.
        if (!attributes) {
            continue;
        }
        // A mapped window that the window manager marks hidden counts as not shown.
        const bool shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                           std::find(states.begin(), states.end(), ewmh._NET_WM_STATE_HIDDEN) == states.end();
        const WindowType type = typeOf(types);
        if (shown != onScreen || type == WindowType::desktop) {
            continue;
        }
        WindowServerWindow window;
        window.id = request.window;
        window.pid = pid;
        window.type = type;
        window.ownerName = ownerNameOf(windowClass);
        // xterm and other old clients set only WM_NAME.
        window.title = netName ? std::move(netName) : std::move(name);
        // A transient-for value of none is treated as no owner.
        if (transientFor && *transientFor != XCB_NONE) {
            window.transientFor = *transientFor;
        }
        // Off-screen windows carry no frame, opacity, active flag or opaque area.
        if (!onScreen) {
            windows.push_back(std::move(window));
            continue;
        }
        window.active = active && *active == request.window;
        if (geometry && origin) {
            double left = 0, right = 0, top = 0, bottom = 0;
            if (extents.size() == 4) {
                left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
            }
            // The translated origin is the client's top left corner on the root; the frame extents
            // (left, right, top, bottom) widen it to the decorated frame. Origin 100,50 with size
            // 800×600 and extents 2,2,30,2 gives a frame of 98,20 sized 804×632.
            window.frame = ostrel::Rect{origin->dst_x - left, origin->dst_y - top,
                                        geometry->width + left + right, geometry->height + top + bottom};
            window.clientFrame = ostrel::Rect{double(origin->dst_x), double(origin->dst_y),
                                              double(geometry->width), double(geometry->height)};
        }
        if (opacity) {
            // The cardinal's full range maps to 0..1: 0xFFFFFFFF gives 1, and half of it gives
            // about 0.5. Without the property, `alpha` keeps its default.
            window.alpha = *opacity / double(std::numeric_limits<std::uint32_t>::max());
        }
        // A window absent from the server's stack hides nothing and keeps an empty opaque area.
        if (const auto found = covering->find(request.window); found != covering->end()) {
            window.opaqueArea = largestParts(found->second);
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

} // namespace vesperline::platform
