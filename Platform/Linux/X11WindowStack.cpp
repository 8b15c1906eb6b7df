#include "Platform/Linux/X11WindowStack.h"

#include "Platform/Linux/X11Covering.h"
#include "Platform/Linux/X11WindowProcess.h"
#include "Rules/TitleWindows.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace vesperline::platform {

namespace {

// Frames of window managers hold the client a level or two below them.
constexpr int clientSearchDepth = 3;
// A visual with an alpha channel: a compositor blends the window with what lies below.
constexpr std::uint8_t translucentDepth = 32;
constexpr std::uint32_t fullOpacity = 0xFFFFFFFFu;

bool belowFullOpacity(X11Connection& x11, xcb_get_property_cookie_t cookie) {
    const std::optional<std::uint32_t> opacity = x11.cardinalProperty(cookie);
    return opacity && *opacity != fullOpacity;
}

// Asks for a window's bounding shape, where the server has shapes at all (a request of an extension
// it lacks would close the connection; without it no window has a shape of its own).
std::optional<xcb_shape_get_rectangles_cookie_t> requestShape(xcb_connection_t* connection,
                                                              xcb_window_t window) {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present) {
        return std::nullopt;
    }
    return xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_BOUNDING);
}

// A window's bounding shape in global pixels, from its origin (inside its border); absent when the
// server does not say. Takes the reply in any case.
std::optional<QRegion> shapeOf(xcb_connection_t* connection,
                               std::optional<xcb_shape_get_rectangles_cookie_t> cookie,
                               std::optional<QPoint> origin) {
    if (!cookie) {
        return std::nullopt;
    }
    if (!origin) {
        xcb_discard_reply(connection, cookie->sequence);
        return std::nullopt;
    }
    const auto reply = x11Reply(xcb_shape_get_rectangles_reply(connection, *cookie, nullptr));
    if (!reply) {
        return std::nullopt;
    }
    const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(reply.get());
    QRegion shape;
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
        shape += QRect(origin->x() + rectangles[i].x, origin->y() + rectangles[i].y, rectangles[i].width,
                       rectangles[i].height);
    }
    return shape;
}

// The whole pixels a rectangle touches.
QRect pixels(const ostrel::Rect& rect) {
    return QRect(
        QPoint(static_cast<int>(std::floor(rect.minX())), static_cast<int>(std::floor(rect.minY()))),
        QPoint(static_cast<int>(std::ceil(rect.maxX())) - 1, static_cast<int>(std::ceil(rect.maxY())) - 1));
}

bool hasProperty(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    const auto reply = x11Reply(xcb_get_property_reply(connection, cookie, nullptr));
    return reply && reply->type != XCB_NONE;
}

// The descendant of each frame that carries WM_STATE, searched level by level, every level of every
// frame in one batch. A window without children costs one reply of the first level.
std::map<xcb_window_t, xcb_window_t> findClients(X11Connection& x11,
                                                 const std::vector<xcb_window_t>& frames) {
    xcb_connection_t* connection = x11.connection();
    std::map<xcb_window_t, xcb_window_t> clients;
    // (frame, window of the current level)
    std::vector<std::pair<xcb_window_t, xcb_window_t>> level;
    for (xcb_window_t frame : frames) {
        level.emplace_back(frame, frame);
    }
    for (int depth = 0; depth < clientSearchDepth && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const auto& [frame, window] : level) {
            trees.push_back(xcb_query_tree(connection, window));
        }
        std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            for (xcb_window_t child : childrenOf(connection, trees[i])) {
                next.emplace_back(level[i].first, child);
            }
        }
        std::vector<xcb_get_property_cookie_t> states;
        for (const auto& [frame, window] : next) {
            states.push_back(x11.requestProperty(window, x11.wmStateAtom(), XCB_GET_PROPERTY_TYPE_ANY, 1));
        }
        level.clear();
        for (std::size_t i = 0; i < next.size(); ++i) {
            const auto [frame, window] = next[i];
            if (hasProperty(connection, states[i])) {
                clients.emplace(frame, window);
            } else if (!clients.count(frame)) {
                level.push_back(next[i]);
            }
        }
        std::erase_if(level, [&](const auto& entry) { return clients.count(entry.first) > 0; });
    }
    return clients;
}

// A window's `_NET_WM_WINDOW_TYPE` list; absent when it cannot be read. Takes the reply.
std::optional<std::vector<std::uint32_t>> windowTypesOf(X11Connection& x11,
                                                        xcb_get_property_cookie_t cookie) {
    const auto reply = x11Reply(xcb_get_property_reply(x11.connection(), cookie, nullptr));
    if (!reply || (reply->type != XCB_NONE && reply->format != 32)) {
        return std::nullopt;
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// What a window's types make it among the windows that may show titles: any panel or notification
// type it lists counts; types that cannot be read leave it unknown.
ostrel::TitleWindows::Kind titleKindOf(X11Connection& x11,
                                       const std::optional<std::vector<std::uint32_t>>& types) {
    if (!types) {
        return ostrel::TitleWindows::Kind::unknown;
    }
    const xcb_ewmh_connection_t& ewmh = *x11.ewmh();
    for (std::uint32_t type : *types) {
        if (type == ewmh._NET_WM_WINDOW_TYPE_DOCK) {
            return ostrel::TitleWindows::Kind::dock;
        }
        if (type == ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION) {
            return ostrel::TitleWindows::Kind::notification;
        }
    }
    return ostrel::TitleWindows::Kind::ordinary;
}

// `_NET_WM_OPAQUE_REGION` (x, y, width, height of each rectangle, from the window's origin) in global
// pixels; absent when the window declares none.
std::optional<QRegion> declaredOpaqueOf(const std::vector<std::uint32_t>& values,
                                        std::optional<QPoint> origin) {
    if (values.size() < 4 || !origin) {
        return std::nullopt;
    }
    QRegion region;
    for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
        region += QRect(origin->x() + static_cast<std::int32_t>(values[i]),
                        origin->y() + static_cast<std::int32_t>(values[i + 1]),
                        static_cast<int>(std::min<std::uint32_t>(values[i + 2], 1u << 15)),
                        static_cast<int>(std::min<std::uint32_t>(values[i + 3], 1u << 15)));
    }
    return region;
}

} // namespace

std::vector<X11StackedWindow> readWindowStack(X11Connection& x11) {
    xcb_connection_t* connection = x11.connection();
    const xcb_get_selection_owner_cookie_t compositorCookie =
        xcb_get_selection_owner(connection, x11.compositingAtom());
    const xcb_get_property_cookie_t managerCookie =
        x11.requestProperty(x11.root(), x11.ewmh()->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 1);
    const xcb_get_property_cookie_t activeCookie =
        x11.requestProperty(x11.root(), x11.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1);
    const std::vector<xcb_window_t> children = childrenOf(connection, xcb_query_tree(connection, x11.root()));
    const auto compositor = x11Reply(xcb_get_selection_owner_reply(connection, compositorCookie, nullptr));
    // Without an answer the desktop may be composited.
    const bool compositing = !compositor || compositor->owner != XCB_NONE;
    const std::optional<std::uint32_t> managerWindow = x11.cardinalProperty(managerCookie);
    const std::optional<std::uint32_t> activeWindow = x11.cardinalProperty(activeCookie);
    // Windows of one client share the bits of their ids outside the mask.
    const std::uint32_t clientBits = ~xcb_get_setup(connection)->resource_id_mask;

    struct Requests {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t opacity;
        std::optional<xcb_shape_get_rectangles_cookie_t> shape;
    };
    std::vector<Requests> requests;
    requests.reserve(children.size());
    for (xcb_window_t child : children) {
        requests.push_back({xcb_get_window_attributes(connection, child), xcb_get_geometry(connection, child),
                            x11.requestProperty(child, x11.wmStateAtom(), XCB_GET_PROPERTY_TYPE_ANY, 1),
                            x11.requestProperty(child, x11.opacityAtom(), XCB_ATOM_CARDINAL, 1),
                            requestShape(connection, child)});
    }
    std::vector<X11StackedWindow> stack;
    std::vector<X11CoveringFacts> facts;
    std::vector<bool> overrideRedirect;
    std::vector<xcb_window_t> framed;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto attributes =
            x11Reply(xcb_get_window_attributes_reply(connection, requests[i].attributes, nullptr));
        const auto geometry = x11Reply(xcb_get_geometry_reply(connection, requests[i].geometry, nullptr));
        const bool managedItself = hasProperty(connection, requests[i].state);
        const bool dimmed = belowFullOpacity(x11, requests[i].opacity);
        const int border = geometry ? geometry->border_width : 0;
        const std::optional<QRegion> shape = shapeOf(
            connection, requests[i].shape,
            geometry ? std::optional(QPoint(geometry->x + border, geometry->y + border)) : std::nullopt);
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        X11StackedWindow window;
        window.window = children[i];
        window.client = children[i];
        window.composited = compositing;
        window.frame = {double(geometry->x), double(geometry->y), double(geometry->width + 2 * border),
                        double(geometry->height + 2 * border)};
        X11CoveringFacts windowFacts;
        windowFacts.frame = pixels(window.frame);
        windowFacts.frameShape = shape;
        windowFacts.alphaVisual = geometry->depth == translucentDepth;
        windowFacts.belowFullOpacity = dimmed;
        windowFacts.compositing = compositing;
        // Some window managers (IceWM, Fluxbox) make their frames override-redirect too: a child of the
        // root holds a client wherever the server's tree shows one below it.
        if (!managedItself) {
            framed.push_back(children[i]);
        }
        stack.push_back(window);
        facts.push_back(windowFacts);
        overrideRedirect.push_back(attributes->override_redirect);
    }
    const std::map<xcb_window_t, xcb_window_t> clients = findClients(x11, framed);
    for (X11StackedWindow& window : stack) {
        if (const auto found = clients.find(window.window); found != clients.end()) {
            window.client = found->second;
        }
    }

    // The application's own window: its process, and how it is drawn inside the frame.
    struct Client {
        X11WindowProcessRequest process;
        xcb_get_property_cookie_t opacity;
        xcb_get_property_cookie_t shadow;
        xcb_get_property_cookie_t opaque;
        xcb_get_property_cookie_t type;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        std::optional<xcb_shape_get_rectangles_cookie_t> shape;
    };
    std::vector<Client> clientRequests;
    clientRequests.reserve(stack.size());
    for (const X11StackedWindow& window : stack) {
        clientRequests.push_back(
            {requestWindowProcess(x11, window.client),
             x11.requestProperty(window.client, x11.opacityAtom(), XCB_ATOM_CARDINAL, 1),
             x11.requestProperty(window.client, x11.gtkFrameExtentsAtom(), XCB_ATOM_CARDINAL, 4),
             x11.requestProperty(window.client, x11.opaqueRegionAtom(), XCB_ATOM_CARDINAL),
             x11.requestProperty(window.client, x11.ewmh()->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM),
             xcb_get_geometry(connection, window.client),
             xcb_translate_coordinates(connection, window.client, x11.root(), 0, 0),
             requestShape(connection, window.client)});
    }
    std::vector<ostrel::TitleWindows::Window> titleFacts;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        Client& request = clientRequests[i];
        X11CoveringFacts& windowFacts = facts[i];
        stack[i].pid = windowProcess(x11, request.process);
        // Window managers copy a client's opacity to its frame, but not all of them, and a frame may
        // have another visual than the client it holds.
        if (belowFullOpacity(x11, request.opacity)) {
            windowFacts.belowFullOpacity = true;
        }
        const std::vector<std::uint32_t> shadow = x11.cardinalsProperty(request.shadow);
        if (shadow.size() == 4) {
            windowFacts.clientShadow = {shadow[0], shadow[1], shadow[2], shadow[3]};
        }
        const auto geometry = x11Reply(xcb_get_geometry_reply(connection, request.geometry, nullptr));
        const auto origin = x11Reply(xcb_translate_coordinates_reply(connection, request.origin, nullptr));
        const std::vector<std::uint32_t> opaque = x11.cardinalsProperty(request.opaque);
        if (!geometry || geometry->depth == translucentDepth) {
            windowFacts.alphaVisual = true;
        }
        std::optional<QPoint> at;
        if (geometry && origin) {
            at = QPoint(origin->dst_x, origin->dst_y);
            windowFacts.client = QRect(*at, QSize(geometry->width, geometry->height));
            stack[i].clientArea = ostrel::Rect{double(origin->dst_x), double(origin->dst_y),
                                               double(geometry->width), double(geometry->height)};
        }
        windowFacts.clientShape = shapeOf(connection, request.shape, at);
        windowFacts.declaredOpaque = declaredOpaqueOf(opaque, at);
        stack[i].covering = coveringRegion(windowFacts);
        X11CoveringFacts uncomposited = windowFacts;
        uncomposited.compositing = false;
        stack[i].drawnOpaque = coveringRegion(uncomposited);
        stack[i].active = activeWindow && *activeWindow != XCB_NONE &&
                          (*activeWindow == stack[i].client || *activeWindow == stack[i].window);
        // A window manager's frame holds a window it manages: such a child of the root is no pop-up,
        // override-redirect or not.
        stack[i].popup = overrideRedirect[i] && stack[i].client == stack[i].window;
        const std::optional<std::vector<std::uint32_t>> types = windowTypesOf(x11, request.type);
        stack[i].desktop = types && std::find(types->begin(), types->end(),
                                              x11.ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP) != types->end();
        titleFacts.push_back({stack[i].client & clientBits, titleKindOf(x11, types), stack[i].popup});
    }
    const auto programOf = [&](std::optional<std::uint32_t> window) {
        return window && *window != XCB_NONE ? std::optional<std::uint64_t>(*window & clientBits)
                                             : std::nullopt;
    };
    const std::vector<bool> showsTitles =
        ostrel::TitleWindows::showsTitles(titleFacts, {programOf(managerWindow), programOf(activeWindow)});
    for (std::size_t i = 0; i < stack.size(); ++i) {
        stack[i].showsTitles = showsTitles[i];
    }
    return stack;
}

std::vector<X11VisiblePart> visibleParts(const std::vector<X11StackedWindow>& stack,
                                         const std::function<bool(const X11StackedWindow&)>& toBlank,
                                         const ostrel::Rect& area) {
    std::vector<X11VisiblePart> parts;
    const QRect bounds = pixels(area);
    QRegion covered;
    for (auto window = stack.rbegin(); window != stack.rend(); ++window) {
        const QRect frame = pixels(window->frame);
        if (toBlank(*window)) {
            const QRegion shown = QRegion(frame.intersected(bounds)).subtracted(covered);
            if (!shown.isEmpty()) {
                parts.push_back({window->window, shown});
            }
        }
        covered += window->covering;
    }
    return parts;
}

QRegion activeWindowPart(const std::vector<X11StackedWindow>& stack, const ostrel::Rect& area) {
    QRegion above;
    for (auto window = stack.rbegin(); window != stack.rend(); ++window) {
        const QRect frame = pixels(window->frame);
        if (window->active) {
            // Its text is in the client window: the title bar's words are the window manager's.
            const QRect own = window->clientArea ? frame.intersected(pixels(*window->clientArea)) : frame;
            return QRegion(own.intersected(pixels(area))).subtracted(above);
        }
        above += frame;
    }
    return {};
}

} // namespace vesperline::platform
