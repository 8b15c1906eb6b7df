#include "Platform/Linux/X11WindowOcclusion.h"

#include "Platform/Linux/X11WindowStack.h"

#include <algorithm>

namespace vesperline::platform {

X11WindowOcclusion::X11WindowOcclusion(QObject* parent)
    : QObject(parent), events_([this](const X11EventWatcher::Events&) {
          if (!settle_.isActive()) {
              settle_.start();
          }
      }),
      reader_(X11Connection::open()) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &X11WindowOcclusion::update);
    if (X11Connection* x11 = events_.x11()) {
        // Every top-level window shown, hidden, moved, resized or restacked.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x11->connection(), x11->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x11->connection());
    }
}

X11WindowOcclusion::~X11WindowOcclusion() = default;

void X11WindowOcclusion::follow(std::uintptr_t window, std::function<void(bool covered)> onChange) {
    X11Connection* x11 = events_.x11();
    if (!x11 || !reader_ || window == 0) {
        return;
    }
    const auto target = static_cast<xcb_window_t>(window);
    // The window manager's state of it (hidden) changes as a property. The mask is this connection's
    // own: Qt's stays as it is.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x11->connection(), target, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x11->connection());
    followed_[target] = {std::move(onChange), false};
    // Told after this call, once the desktop was read.
    settle_.start(0);
}

void X11WindowOcclusion::forget(std::uintptr_t window) {
    followed_.erase(static_cast<xcb_window_t>(window));
}

bool X11WindowOcclusion::hidden(xcb_window_t window) {
    xcb_ewmh_connection_t* ewmh = reader_->ewmh();
    const std::vector<std::uint32_t> states =
        reader_->cardinalsProperty(reader_->requestProperty(window, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM));
    return std::find(states.begin(), states.end(), ewmh->_NET_WM_STATE_HIDDEN) != states.end();
}

void X11WindowOcclusion::update() {
    settle_.setInterval(settleMilliseconds);
    if (followed_.empty()) {
        return;
    }
    std::vector<X11StackedWindow> stack = readWindowStack(*reader_);
    if (stack.empty()) {
        return; // the desktop cannot be read: nothing changes
    }
    // Whether the user can see the window: the windows above hide it where they draw opaque by what
    // they say of themselves, a compositor's own dimming aside.
    for (X11StackedWindow& shown : stack) {
        shown.covering = shown.drawnOpaque;
    }
    xcb_connection_t* connection = reader_->connection();
    const auto root =
        x11Reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, reader_->root()), nullptr));
    if (!root) {
        return;
    }
    const ostrel::Rect screen{0, 0, double(root->width), double(root->height)};
    std::vector<std::pair<xcb_window_t, bool>> changes;
    for (auto& [window, followed] : followed_) {
        const xcb_window_t id = window;
        const bool covered =
            hidden(id) ||
            visibleParts(
                stack, [id](const X11StackedWindow& shown) { return shown.client == id; }, screen)
                .empty();
        if (covered != followed.covered) {
            followed.covered = covered;
            changes.emplace_back(id, covered);
        }
    }
    for (const auto& [window, covered] : changes) {
        // A handler may forget windows.
        if (const auto followed = followed_.find(window);
            followed != followed_.end() && followed->second.onChange) {
            followed->second.onChange(covered);
        }
    }
}

} // namespace vesperline::platform
