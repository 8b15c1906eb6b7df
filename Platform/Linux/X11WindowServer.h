#pragma once

#include "Platform/Linux/X11Connection.h"
#include "Platform/WindowServer.h"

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
    // X has no request that tells who holds the keyboard. A grab is asked for on a window of ours that
    // is never shown: the server answers "already grabbed" when another client holds the keyboard and
    // "not viewable" otherwise, and in neither case takes it, so no key is lost and no window sees its
    // focus go and come back (as a grab that succeeds and is released at once would make it).
    KeyboardGrab keyboardGrab() override;

  private:
    WindowType typeOf(const std::vector<std::uint32_t>& types) const;
    // Whether an unmanaged window smaller than the screen shows on it above every managed one.
    bool popupShown();

    std::shared_ptr<X11Connection> x11_;
    std::mutex probeMutex_;
    // The never-shown window the keyboard is asked for on; made on first use.
    xcb_window_t probe_ = XCB_NONE;
};

} // namespace vesperline::platform
