#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace vesperline {

// Whether anyone can see a widget: it is shown, and its window is shown and not minimised. Work done
// only for the eye (asking for pictures, following new moments) starts and stops with it.
//
// Qt's show and hide events alone do not tell it. Minimising a window sends its widgets spontaneous
// hide events but leaves them isVisible(), and a widget shown while its window is minimised gets an
// ordinary show event; a window coming back may show its widgets on its first expose while it still
// counts as minimised, and then no show event follows when it stops being so. So the sight asks both
// at each show and hide of the widget, and again at each change of its window's visibility
// (`QWindow::visibility`). A member of the widget it watches, so it goes before Qt's own part of the
// widget, whose end may still hide it. Main thread.
class WidgetSight final : public QObject {
    Q_OBJECT

  public:
    explicit WidgetSight(QWidget& widget);

    bool seen() const { return seen_; }

  signals:
    void seenChanged(bool seen);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update();

    QWidget& widget_;
    // The window whose visibility is followed: the widget's, as of its last showing.
    QPointer<QWindow> window_;
    bool seen_ = false;
};

} // namespace vesperline
