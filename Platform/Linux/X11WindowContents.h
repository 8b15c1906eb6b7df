#pragma once

#include "Platform/Linux/X11Connection.h"

#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace vesperline::platform {

// What a window draws itself, read from the pixmap in which a compositing manager has the server keep
// it (XComposite's NameWindowPixmap): nothing of what lies behind the window or in front of it. Only a
// child of the root that a compositing manager redirects has such a pixmap. Asks the server for
// nothing until the first read.
class X11WindowContents {
  public:
    // Pixels of one part of the screen, tightly packed, 32 bits each, blue first; the fourth byte
    // means nothing.
    struct Pixels {
        // Global screen coordinates.
        QRect area;
        std::vector<std::uint8_t> bgrx;
    };

    explicit X11WindowContents(X11Connection& x11) : x11_(x11) {}

    // `area` (global pixels, inside `frame`) of the contents of `window`, a child of the root that
    // stands at `frame` (border included, global pixels). Absent when they cannot be read as they are
    // there: no compositing manager redirects the window, it was unmapped or its size is no longer
    // `frame`'s, its pixels are not 32 bits, or the server refused.
    std::optional<Pixels> read(xcb_window_t window, const QRect& frame, const QRect& area);

  private:
    // Whether the server speaks XComposite 0.2 (named pixmaps): asked at the first read.
    bool available();

    X11Connection& x11_;
    std::optional<bool> available_;
};

} // namespace vesperline::platform
