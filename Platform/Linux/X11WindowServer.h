#pragma once

#include "Platform/Linux/X11Connection.h"
#include "Platform/WindowServer.h"

#include <QRegion>

#include <map>
#include <memory>
#include <mutex>

namespace vesperline::platform {

// The window list from EWMH: the window manager's client windows in the X server's stacking order, each with
// its title (`_NET_WM_NAME`, else `WM_NAME`), process (`windowProcess`), frame (with decorations), type and
// opacity, and what of the screen each one hides (`readWindowStack`). All properties of all windows are
// requested before the first reply is read.
class X11WindowServer final : public WindowServer {
  public:
    explicit X11WindowServer(std::shared_ptr<X11Connection> x11);
    ~X11WindowServer() override;
    std::vector<WindowServerWindow> onScreenWindows() override;
    // The window manager's client list (_NET_CLIENT_LIST).
    std::optional<std::vector<std::uint32_t>> openWindows() override;
    // The windows of the client list that are unmapped or hidden (`_NET_WM_STATE_HIDDEN`).
    std::optional<std::vector<WindowServerWindow>> offScreenWindows() override;
    // X has no request that tells who holds the keyboard. A grab is asked for on a window of ours that
    // is never shown: the server answers "already grabbed" when another client holds the keyboard and
    // "not viewable" otherwise, and in neither case takes it, so no key is lost and no window sees its
    // focus go and come back (as a grab that succeeds and is released at once would make it).
    KeyboardGrab keyboardGrab() override;

  private:
    WindowType typeOf(const std::vector<std::uint32_t>& types) const;
    // The windows `ids` that are on screen, given what each covers, or without it those that are not,
    // in the order of `ids`; those on screen with their place and what they cover, those off screen
    // with what they tell of themselves.
    std::vector<WindowServerWindow> readWindows(const std::vector<std::uint32_t>& ids,
                                                const std::map<xcb_window_t, QRegion>* covering);
    // Whether an unmanaged window smaller than the screen shows on it above every managed one.
    bool popupShown();

    std::shared_ptr<X11Connection> x11_;
    std::mutex probeMutex_;
    // The never-shown window the keyboard is asked for on; made on first use.
    xcb_window_t probe_ = XCB_NONE;
};

} // namespace vesperline::platform
