#pragma once

namespace ostrel::WindowCovering {

// How the desktop draws its windows.
struct Desktop {
    // A compositing manager draws the screen: it may draw any window translucent (inactive windows
    // dimmed, a window fading in or out, blur, rounded corners, shadows) without the window saying so.
    bool compositing = false;

    bool operator==(const Desktop&) const = default;
};

// What a window says of how it is to be drawn.
struct Drawing {
    // Its visual has an alpha channel (32 bits): it may be blended with what lies below.
    bool alphaVisual = false;
    // It asks to be drawn below full opacity.
    bool belowFullOpacity = false;
    // It declares which part of it is opaque.
    bool declaresOpaqueRegion = false;

    bool operator==(const Drawing&) const = default;
};

// What of a window hides what lies below it.
enum class Extent {
    nothing,
    // Its shape, less the shadow its toolkit draws inside it.
    shape,
    // The part it declares opaque, within its shape.
    declaredOpaque,
};

// What a window hides of what lies below it. Nothing while a compositing manager runs, whatever the
// window says; nothing when it asks to be drawn translucent; of a window with an alpha channel only
// what it declares opaque.
Extent covers(const Drawing& window, const Desktop& desktop);

} // namespace ostrel::WindowCovering
