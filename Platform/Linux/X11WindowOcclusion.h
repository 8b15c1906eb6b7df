#pragma once

#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11EventWatcher.h"
#include "Platform/WindowOcclusion.h"

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <map>
#include <memory>

namespace vesperline::platform {

// Occlusion on X11, worked out from the stacking order and the frames of the windows on screen (the
// same reading the capturer blanks windows with): a followed window is covered while the opaque
// windows above it hide all of its frame on the screen, while it is not shown (minimised, on another
// desktop) and while the window manager marks it hidden (`_NET_WM_STATE_HIDDEN`). The server's own
// visibility reports are not used: under a compositing manager it reports every window unobscured.
// A window a compositor may draw translucent (a 32-bit visual, an opacity below full) covers nothing.
//
// The reading happens only when the desktop changes: a connection of its own hears of windows that
// are mapped, unmapped, moved, resized or restacked, and of state changes of the followed windows;
// a burst of them is read once, `settleMilliseconds` after the first. A still desktop costs nothing.
class X11WindowOcclusion final : public QObject, public WindowOcclusion {
    Q_OBJECT

  public:
    static constexpr int settleMilliseconds = 100;

    explicit X11WindowOcclusion(QObject* parent = nullptr);
    ~X11WindowOcclusion() override;

    void follow(std::uintptr_t window, std::function<void(bool covered)> onChange) override;
    void forget(std::uintptr_t window) override;

  private:
    struct Followed {
        std::function<void(bool)> onChange;
        bool covered = false;
    };

    // Reads the desktop and tells each followed window whose state changed.
    void update();
    bool hidden(xcb_window_t window);

    X11EventWatcher events_;
    // Reads on a connection of their own, so that waiting for a reply never takes events off the
    // watcher's connection unseen.
    std::shared_ptr<X11Connection> reader_;
    QTimer settle_;
    std::map<xcb_window_t, Followed> followed_;
};

} // namespace vesperline::platform
