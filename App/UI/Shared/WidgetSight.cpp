/*
 * Recomputes whether the widget can be seen at each show or hide of it and at each visibility
 * change of its window, re-hooking that window when the widget has moved, and emits seenChanged
 * only when the answer flips.
 */
#include "UI/Shared/WidgetSight.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vesperline {

WidgetSight::WidgetSight(QWidget& widget) : widget_(widget) {
    widget_.installEventFilter(this);
    update();
}

bool WidgetSight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &widget_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void WidgetSight::update() {
    // The widget may have moved into another window since it was last shown.
    QWindow* window = widget_.window()->windowHandle();
    if (window != window_) {
        if (window_) {
            disconnect(window_, nullptr, this, nullptr);
        }
        window_ = window;
        if (window_) {
            connect(window_, &QWindow::visibilityChanged, this, &WidgetSight::update);
        }
    }
    // The widget's own visibility and its window's state are both asked, since either alone can be
    // out of date.
    const bool seen = widget_.isVisible() && window_ && window_->visibility() != QWindow::Hidden &&
                      window_->visibility() != QWindow::Minimized;
    if (seen != seen_) {
        seen_ = seen;
        emit seenChanged(seen_);
    }
}

} // namespace vesperline
