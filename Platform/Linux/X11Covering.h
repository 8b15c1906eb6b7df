#pragma once

#include "Rules/WindowCovering.h"

#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>
#include <optional>

namespace vesperline::platform {

// What the X server tells of how a shown window is drawn, all in global screen pixels: the child of
// the root (the window manager's frame, or the window itself) and the application's own window in it.
struct X11CoveringFacts {
    // The child of the root, border included.
    QRect frame;
    // Its bounding shape when the server gave it (unshaped windows give their rectangle).
    std::optional<QRegion> frameShape;
    // The application's window; absent when it cannot be told, and then the frame stands for it.
    std::optional<QRect> client;
    std::optional<QRegion> clientShape;
    // `_GTK_FRAME_EXTENTS` of the application's window (left, right, top, bottom): the shadow a
    // toolkit draws around its own decorations, inside the window.
    std::optional<std::array<std::uint32_t, 4>> clientShadow;
    // A visual with an alpha channel (32 bits), on the frame or on the application's window.
    bool alphaVisual = false;
    // `_NET_WM_WINDOW_OPACITY` below full, on the frame or on the application's window.
    bool belowFullOpacity = false;
    // `_NET_WM_OPAQUE_REGION` of the application's window: the part it declares opaque.
    std::optional<QRegion> declaredOpaque;
    // A compositing manager draws the screen.
    bool compositing = false;

    bool operator==(const X11CoveringFacts&) const = default;
};

// The part of the screen a window hides from what lies below it. The one rule for every reader of the
// window stack (`WindowCovering::covers` says how much): nothing when it may be drawn translucent;
// otherwise its bounding shape (rounded corners show what lies below), and of the application's window
// only its own shape within the area inside its shadow; of a window with an alpha channel only what it
// declares opaque of that, without the window manager's decorations.
QRegion coveringRegion(const X11CoveringFacts& facts);

} // namespace vesperline::platform
