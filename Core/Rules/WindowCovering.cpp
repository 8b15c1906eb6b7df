/*
 * Picks what of a window hides what lies below it from whether compositing runs and from the
 * window's own flags.
 */
#include "Rules/WindowCovering.h"

namespace ostrel::WindowCovering {

Extent covers(const Drawing& window, const Desktop& desktop) {
    if (desktop.compositing || window.belowFullOpacity) {
        return Extent::nothing;
    }
    if (window.alphaVisual) {
        return window.declaresOpaqueRegion ? Extent::declaredOpaque : Extent::nothing;
    }
    return Extent::shape;
}

} // namespace ostrel::WindowCovering
