/*
 * Tracks which shown windows have drawn since they were last asked about, using one Damage object
 * per window. `watch` matches the damage objects to the current stack, and `follow` marks a window
 * as reported when its notify event arrives. `request` empties each reported window's damage into
 * one shared XFixes region and asks for that region's contents; `drawn` then reads those replies
 * and gathers them per window. Calls go `watch`, then `follow` for each event, then `request`,
 * then `drawn`, with `asked_` carrying the pending replies from `request` to `drawn`.
 */
#include "Platform/Linux/X11WindowsDamage.h"

#include <set>

namespace vesperline::platform {

X11WindowsDamage::X11WindowsDamage(X11Connection& x11, std::uint8_t damageFirstEvent)
    : x11_(x11), damageFirstEvent_(damageFirstEvent) {}

// On a connection that already has an error, no request is sent.
X11WindowsDamage::~X11WindowsDamage() {
    if (!xcb_connection_has_error(x11_.connection())) {
        stop();
    }
}

void X11WindowsDamage::watch(const std::vector<X11StackedWindow>& stack) {
    xcb_connection_t* connection = x11_.connection();
    std::set<xcb_window_t> shown;
    for (const X11StackedWindow& window : stack) {
        shown.insert(window.window);
        if (windows_.count(window.window) > 0) {
            continue;
        }
        Watched watched;
        watched.damage = xcb_generate_id(connection);
        // One report once the window drew after its damage was emptied, however much it draws then.
        // A window gone meanwhile answers with an error, which is passed over.
        xcb_damage_create(connection, watched.damage, window.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        windows_.emplace(window.window, watched);
    }
    // Windows no longer in the stack lose their damage object and their entry, so a window that
    // shows again later gets a new one.
    for (auto watched = windows_.begin(); watched != windows_.end();) {
        if (shown.count(watched->first) > 0) {
            ++watched;
            continue;
        }
        // The damage of a window destroyed went with it: the server answers with an error.
        xcb_damage_destroy(connection, watched->second.damage);
        watched = windows_.erase(watched);
    }
    xcb_flush(connection);
}

void X11WindowsDamage::stop() {
    watch({});
    if (region_ != XCB_NONE) {
        xcb_xfixes_destroy_region(x11_.connection(), region_);
        xcb_flush(x11_.connection());
        region_ = XCB_NONE;
    }
}

bool X11WindowsDamage::follow(const xcb_generic_event_t& event) {
    // The top bit marks an event sent by another client; masking it off compares such events by
    // type alone.
    if ((event.response_type & ~0x80) != damageFirstEvent_ + XCB_DAMAGE_NOTIFY) {
        return false;
    }
    const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
    const auto watched = windows_.find(notify.drawable);
    // A notify whose damage id differs from the one this entry holds does not count for the
    // window.
    if (watched == windows_.end() || watched->second.damage != notify.damage) {
        return false;
    }
    watched->second.reported = true;
    watched->second.origin = QPoint(notify.geometry.x, notify.geometry.y);
    return true;
}

void X11WindowsDamage::request() {
    xcb_connection_t* connection = x11_.connection();
    for (auto& [window, watched] : windows_) {
        if (!watched.reported) {
            continue;
        }
        if (region_ == XCB_NONE) {
            region_ = xcb_generate_id(connection);
            xcb_xfixes_create_region(connection, region_, 0, nullptr);
        }
        // Emptying the damage lets the server send the next notify when the window draws again.
        watched.reported = false;
        // The server answers in the order it was asked: one region serves every window.
        xcb_damage_subtract(connection, watched.damage, XCB_NONE, region_);
        asked_.push_back({window, watched.origin, xcb_xfixes_fetch_region(connection, region_)});
    }
}

std::map<xcb_window_t, QRegion> X11WindowsDamage::drawn() {
    xcb_connection_t* connection = x11_.connection();
    std::map<xcb_window_t, QRegion> drawn;
    // Replies are read in the order they were asked. A window asked about more than once before
    // this call gets the union of its rectangles.
    for (const Asked& asked : asked_) {
        const auto reply = x11Reply(xcb_xfixes_fetch_region_reply(connection, asked.answer, nullptr));
        if (!reply) {
            continue;
        }
        const xcb_rectangle_t* rectangles = xcb_xfixes_fetch_region_rectangles(reply.get());
        const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
        for (int i = 0; i < count; ++i) {
            // In the window's own coordinates, inside its border.
            drawn[asked.window] +=
                QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height)
                    .translated(asked.origin);
        }
    }
    asked_.clear();
    return drawn;
}

} // namespace vesperline::platform
