#include "Platform/Linux/X11WindowDrawing.h"

namespace vesperline::platform {

void X11WindowDrawing::watch(xcb_window_t window, const QRect& frame) {
    if (window == window_) {
        return;
    }
    stop();
    xcb_connection_t* connection = x11_.connection();
    window_ = window;
    frame_ = frame;
    damage_ = xcb_generate_id(connection);
    // Each part the window draws is reported the first time it is drawn after the damage was last
    // emptied: a window that draws again where it drew before costs no event.
    xcb_damage_create(connection, damage_, window, XCB_DAMAGE_REPORT_LEVEL_DELTA_RECTANGLES);
    ++pixmaps_;
    // A new damage reports all of the window at once.
    restart();
}

void X11WindowDrawing::stop() {
    if (damage_ != XCB_NONE) {
        xcb_damage_destroy(x11_.connection(), damage_);
        xcb_flush(x11_.connection());
    }
    window_ = XCB_NONE;
    damage_ = XCB_NONE;
    drawn_ = {};
}

void X11WindowDrawing::restart() {
    xcb_connection_t* connection = x11_.connection();
    firstTrusted_ = xcb_damage_subtract(connection, damage_, XCB_NONE, XCB_NONE).sequence;
    xcb_flush(connection);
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
        }
        if (frame != frame_) {
            // The server reports what it copies as the window moves or changes its size.
            frame_ = frame;
            restart();
        }
        break;
    }
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window_) {
            drawn_ = {};
            ++pixmaps_;
            restart();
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
