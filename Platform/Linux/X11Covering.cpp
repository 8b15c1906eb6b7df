#include "Platform/Linux/X11Covering.h"

namespace vesperline::platform {

QRegion coveringRegion(const X11CoveringFacts& facts) {
    using ostrel::WindowCovering::Extent;
    const Extent extent = ostrel::WindowCovering::covers(
        {facts.alphaVisual, facts.belowFullOpacity, facts.declaredOpaque.has_value()}, {facts.compositing});
    if (extent == Extent::nothing || facts.frame.isEmpty()) {
        return {};
    }
    QRegion area = facts.frameShape ? facts.frameShape->intersected(facts.frame) : QRegion(facts.frame);
    const QRect client = facts.client.value_or(facts.frame);
    QRect inner = client;
    if (facts.clientShadow) {
        const auto [left, right, top, bottom] = *facts.clientShadow;
        // Shadows wider than the window leave nothing inside.
        if (left + right >= std::uint32_t(client.width()) || top + bottom >= std::uint32_t(client.height())) {
            inner = QRect();
        } else {
            inner = client.adjusted(int(left), int(top), -int(right), -int(bottom));
        }
    }
    const QRegion clientArea = facts.clientShape ? facts.clientShape->intersected(inner) : QRegion(inner);
    if (extent == Extent::declaredOpaque) {
        // The decorations around such a window may be drawn with its alpha channel too.
        return area.intersected(clientArea).intersected(*facts.declaredOpaque);
    }
    return area.subtracted(QRegion(client)) + area.intersected(clientArea);
}

} // namespace vesperline::platform
