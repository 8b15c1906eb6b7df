#pragma once

#include "Platform/Linux/X11Connection.h"

#include <QRect>
#include <QRegion>

#include <xcb/damage.h>

#include <cstdint>

namespace vesperline::platform {

// What one child of the root has drawn itself since the server made its pixmap, as the DAMAGE
// extension reports it. Under a compositing manager the server fills a window's new pixmap (when the
// window is mapped, and at each change of its size) with what its parent shows there, the composited
// screen, so that a window that paints no background seems to have none: until the window draws over
// them, those pixels are the screen's, other windows' among them. A window that maps and hangs keeps
// them. What the window drew before it was watched is not known: it counts as not drawn, and the
// window is asked to draw itself again (a synthetic Expose of its client and of each shown window
// inside it, which programs answer by repainting all they show, changing nothing of it), once when
// the watch starts and once each time it gets a new pixmap. A program that hangs does not answer, and stays
// undrawn.
//
// Watches one window at a time, and asks the server for nothing while it watches none. The damage it
// reports arrives with the connection's events: `follow` takes them, and notes the window's changes.
class X11WindowDrawing {
  public:
    X11WindowDrawing(X11Connection& x11, std::uint8_t damageFirstEvent)
        : x11_(x11), damageFirstEvent_(damageFirstEvent) {}
    X11WindowDrawing(const X11WindowDrawing&) = delete;
    X11WindowDrawing& operator=(const X11WindowDrawing&) = delete;

    // Watches `window`, standing at `frame` (border included, global pixels), from now on, unless it
    // watches it already; it has drawn nothing yet, and `client`, the program's window inside it, is
    // asked to draw again. Stops watching the window watched before.
    void watch(xcb_window_t window, xcb_window_t client, const QRect& frame);
    // Watches no window.
    void stop();

    // Follows one event of the connection: takes (true) a report of the watched window's damage, and
    // notes (false) that the window was mapped, unmapped, moved, resized or destroyed.
    bool follow(const xcb_generic_event_t& event);

    // What the watched window drew since its pixmap was made, relative to its frame's top left corner;
    // empty while it watches none.
    const QRegion& drawn() const { return drawn_; }
    // Changes each time the watched window gets a new pixmap, or another window is watched: what
    // was read of the window's pixmap before may be the screen's.
    std::uint64_t pixmaps() const { return pixmaps_; }

  private:
    // Forgets what the window drew and what the server reported until now: what it reports up to
    // here may be the server's own copying (a window that moves reports all of itself).
    void restart();
    // Empties the damage (`restart`) of a window whose pixmap was made anew, then asks its client to
    // draw all of itself again: what it draws in answer counts as drawn.
    void renew();

    X11Connection& x11_;
    std::uint8_t damageFirstEvent_;
    xcb_window_t window_ = XCB_NONE;
    xcb_window_t client_ = XCB_NONE;
    xcb_damage_damage_t damage_ = XCB_NONE;
    // Where the window stands, as its last configuration said.
    QRect frame_;
    QRegion drawn_;
    std::uint64_t pixmaps_ = 0;
    // Reports of damage the server made before it emptied the damage at this request of ours are not
    // the window's own drawing, or not known to be.
    std::uint32_t firstTrusted_ = 0;
};

} // namespace vesperline::platform
