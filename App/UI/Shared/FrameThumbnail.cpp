/*
 * Paints a rounded tile whose contents follow FrameThumbnailController's state. An image is drawn
 * to cover the tile, and text-only or failed frames get a centred glyph. While loading, only the
 * tile's ground is painted, and a child spinner is shown in its centre. WidgetSight tells the
 * controller when the tile can be seen. Each change from the controller toggles the spinner and
 * asks for a repaint.
 */
#include "UI/Shared/FrameThumbnail.h"

#include "UI/Shared/ActivityIndicator.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vesperline {

FrameThumbnail::FrameThumbnail(FrameImageLoader& loader, double cornerRadius, const ostrel::Clock& clock,
                               QWidget* parent)
    : FrameThumbnail(FrameThumbnailController::thumbnails(loader), cornerRadius, clock,
                     FrameThumbnailController::defaultRetryDelay, parent) {}

FrameThumbnail::FrameThumbnail(FrameThumbnailController::ImageSource source, double cornerRadius,
                               const ostrel::Clock& clock, std::chrono::milliseconds retryDelay,
                               QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), controller_(std::move(source), clock, retryDelay),
      spinner_(new ActivityIndicator(16, this)) {
    spinner_->setObjectName("thumbnailSpinner");
    spinner_->hide();
    // Every controller change comes back through contentChanged, which toggles the spinner and
    // repaints.
    connect(&controller_, &FrameThumbnailController::changed, this, &FrameThumbnail::contentChanged);
    // The tile's visibility drives the controller's setShown, so loading follows whether the tile
    // can be seen.
    connect(&sight_, &WidgetSight::seenChanged, &controller_, &FrameThumbnailController::setShown);
}

QRectF FrameThumbnail::fillRect(const QSizeF& picture, const QRectF& tile) {
    // If either size is empty there is nothing to scale, and the tile itself is returned.
    if (picture.isEmpty() || tile.isEmpty()) {
        return tile;
    }
    // For example, a 200×100 picture in a 50×50 tile at the origin scales to 100×50. Centred on
    // (25,25), it spans x from −25 to 75. The rounded clip in paintEvent crops the overhang.
    QRectF covered(QPointF(), picture.scaled(tile.size(), Qt::KeepAspectRatioByExpanding));
    covered.moveCenter(tile.center());
    return covered;
}

void FrameThumbnail::contentChanged() {
    // The spinner is visible only in the loading state and hidden in every other one.
    spinner_->setVisible(controller_.content() == FrameThumbnailController::Content::loading);
    update();
}

void FrameThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(rect());
    QPainterPath clip;
    clip.addRoundedRect(tile, cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
    QColor ground = Theme::textColor(palette(), Theme::Level::quaternary);
    // The ground is the quaternary text colour at 40% of its own alpha.
    ground.setAlphaF(ground.alphaF() * 0.4f);
    painter.fillRect(tile, ground);

    QString glyph;
    switch (controller_.content()) {
    case FrameThumbnailController::Content::image: {
        const QImage& picture = *controller_.image();
        const QRectF target = fillRect(picture.size(), tile);
        // The pixmap comes from ScaledPixmap, given the covering size and the device pixel ratio.
        painter.drawPixmap(target.topLeft(), scaled_.of(picture, target.size(), devicePixelRatioF()));
        return;
    }
    case FrameThumbnailController::Content::textOnly:
        glyph = "text.alignleft";
        break;
    case FrameThumbnailController::Content::unavailable:
    case FrameThumbnailController::Content::unreadable:
        glyph = "photo.badge.exclamationmark";
        break;
    case FrameThumbnailController::Content::loading:
        // While loading, only the ground is painted, and the child spinner is visible over it.
        return;
    }
    // The glyph's side equals the body font's line height, and the glyph is centred on the tile.
    const int side = QFontMetrics(Theme::font(Theme::TextStyle::body)).height();
    const QPixmap pixmap = Symbols::pixmap(glyph, side, Theme::textColor(palette(), Theme::Level::tertiary),
                                           devicePixelRatioF());
    painter.drawPixmap(QPointF(tile.center().x() - side / 2.0, tile.center().y() - side / 2.0), pixmap);
}

void FrameThumbnail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On every resize the spinner keeps its size hint and is centred again.
    QRect spinner(QPoint(), spinner_->sizeHint());
    spinner.moveCenter(rect().center());
    spinner_->setGeometry(spinner);
}

} // namespace vesperline
