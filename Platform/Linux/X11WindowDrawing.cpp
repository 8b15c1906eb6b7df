#include "Platform/Linux/X11WindowDrawing.h"

#include <vector>

namespace vesperline::platform {

namespace {

// Programs draw into windows of their own inside the client (a terminal's text, a toolkit's
// widgets), and each repaints only the window an Expose names: each is asked. A few levels, a
// bounded number of windows: a program's window is not read whole.
constexpr int askedDepth = 4;
constexpr std::size_t askedWindows = 128;

// Asks `top` and its shown descendants to draw all of themselves again, each with a synthetic Expose
// of all of it (which programs answer as the server's own), and returns at once.
void askToDraw(xcb_connection_t* connection, xcb_window_t top) {
    std::vector<xcb_window_t> level{top};
    std::size_t asked = 0;
    for (int depth = 0; depth < askedDepth && !level.empty(); ++depth) {
        struct Requests {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Requests> requests;
        for (xcb_window_t window : level) {
            requests.push_back({xcb_get_window_attributes(connection, window),
                                xcb_get_geometry(connection, window), xcb_query_tree(connection, window)});
        }
        std::vector<xcb_window_t> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const auto attributes =
                x11Reply(xcb_get_window_attributes_reply(connection, requests[i].attributes, nullptr));
            const auto geometry = x11Reply(xcb_get_geometry_reply(connection, requests[i].geometry, nullptr));
            std::vector<xcb_window_t> children = childrenOf(connection, requests[i].tree);
            if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || asked == askedWindows) {
                continue;
            }
            // An event is sent as 32 bytes, more than an Expose holds.
            union {
                xcb_expose_event_t expose;
                char bytes[32];
            } event{};
            event.expose.response_type = XCB_EXPOSE;
            event.expose.window = level[i];
            event.expose.width = geometry->width;
            event.expose.height = geometry->height;
            xcb_send_event(connection, false, level[i], XCB_EVENT_MASK_EXPOSURE, event.bytes);
            ++asked;
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    xcb_flush(connection);
}

} // namespace

void X11WindowDrawing::watch(xcb_window_t window, xcb_window_t client, const QRect& frame) {
    if (window == window_) {
        return;
    }
    stop();
    xcb_connection_t* connection = x11_.connection();
    window_ = window;
    client_ = client;
    frame_ = frame;
    damage_ = xcb_generate_id(connection);
    // Each part the window draws is reported the first time it is drawn after the damage was last
    // emptied: a window that draws again where it drew before costs no event.
    xcb_damage_create(connection, damage_, window, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
    ++pixmaps_;
    // A new damage reports all of the window at once.
    renew();
}

void X11WindowDrawing::stop() {
    if (damage_ != XCB_NONE) {
        xcb_damage_destroy(x11_.connection(), damage_);
        xcb_flush(x11_.connection());
    }
    window_ = XCB_NONE;
    client_ = XCB_NONE;
    damage_ = XCB_NONE;
    drawn_ = {};
}

void X11WindowDrawing::restart() {
    xcb_connection_t* connection = x11_.connection();
    firstTrusted_ = xcb_damage_subtract(connection, damage_, XCB_NONE, XCB_NONE).sequence;
    xcb_flush(connection);
}

void X11WindowDrawing::renew() {
    restart();
    askToDraw(x11_.connection(), client_);
}

bool X11WindowDrawing::follow(const xcb_generic_event_t& event) {
    if (window_ == XCB_NONE) {
        return false;
    }
    const std::uint8_t type = event.response_type & ~0x80;
    if (type == damageFirstEvent_ + XCB_DAMAGE_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
        if (notify.damage != damage_) {
            return false;
        }
        // An event carries the number of our last request the server had read when it was made.
        if (static_cast<std::int32_t>(event.full_sequence - firstTrusted_) >= 0) {
            // The area lies in the window's own coordinates, inside its border; the geometry says
            // where that stands on the screen.
            drawn_ += QRect(notify.area.x, notify.area.y, notify.area.width, notify.area.height)
                          .translated(notify.geometry.x - frame_.x(), notify.geometry.y - frame_.y());
        }
        return true;
    }
    switch (type) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window != window_) {
            break;
        }
        const QRect frame(configure.x, configure.y, configure.width + 2 * configure.border_width,
                          configure.height + 2 * configure.border_width);
        if (frame.size() != frame_.size()) {
            // A new pixmap: what the old one kept of the window is copied into it, the rest is the
            // screen's.
            drawn_ = {};
            ++pixmaps_;
            frame_ = frame;
            renew();
        } else if (frame != frame_) {
            // The server reports what it copies as the window moves.
            frame_ = frame;
            restart();
        }
        break;
    }
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window_) {
            drawn_ = {};
            ++pixmaps_;
            renew();
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == window_) {
            // The pixmap goes with the mapping.
            drawn_ = {};
            ++pixmaps_;
        }
        break;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window_) {
            // The server destroyed the damage with the window.
            damage_ = XCB_NONE;
            stop();
            ++pixmaps_;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace vesperline::platform
