#pragma once

#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11WindowStack.h"

#include <QPoint>
#include <QRegion>

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <map>
#include <vector>

namespace vesperline::platform {

// What the shown windows drew themselves, as the DAMAGE extension reports it of each child of the
// root. Under a compositing manager the screen's own damage tells each repaint as the box around all
// the manager drew again (a terminal's clock at its top and its caret at its bottom: the whole
// window), where each window tells its drawing as it is.
//
// A window that drew is told once by an event (`follow`) until its damage is emptied again: what it
// drew is asked for (`request`) and read (`drawn`) in one round trip with whatever else is asked then.
class X11WindowsDamage {
  public:
    X11WindowsDamage(X11Connection& x11, std::uint8_t damageFirstEvent);
    ~X11WindowsDamage();
    X11WindowsDamage(const X11WindowsDamage&) = delete;
    X11WindowsDamage& operator=(const X11WindowsDamage&) = delete;

    // Watches the windows of `stack` from now on, each unless it watches it already, and no others.
    // A window drew nothing before it is watched.
    void watch(const std::vector<X11StackedWindow>& stack);
    // Watches no window.
    void stop();
    // Whether it watches any window.
    bool watching() const { return !windows_.empty(); }

    // Follows one event of the connection: takes (true) a watched window's report that it drew.
    bool follow(const xcb_generic_event_t& event);

    // Asks the server what each window that reported drawing drew since it was asked last, and
    // empties their damage. The answers are read by `drawn`.
    void request();
    // What each window asked of at `request` drew, in global pixels.
    std::map<xcb_window_t, QRegion> drawn();

  private:
    struct Watched {
        xcb_damage_damage_t damage = XCB_NONE;
        // Where the window's inside (its border left out) stands, as its last report said.
        QPoint origin;
        // It reported drawing that was not asked for yet.
        bool reported = false;
    };
    struct Asked {
        xcb_window_t window = XCB_NONE;
        QPoint origin;
        xcb_xfixes_fetch_region_cookie_t answer;
    };

    X11Connection& x11_;
    std::uint8_t damageFirstEvent_;
    xcb_xfixes_region_t region_ = XCB_NONE;
    std::map<xcb_window_t, Watched> windows_;
    std::vector<Asked> asked_;
};

} // namespace vesperline::platform
