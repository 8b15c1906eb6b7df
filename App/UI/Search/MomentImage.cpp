/*
 * Shows one moment's picture through a `FrameThumbnailController`. The controller loads the
 * picture, retries and reports its content. `contentChanged` switches between the spinner, the
 * notice and the painted picture, and `paintEvent` draws the picture fitted into the widget over
 * the backdrop. The source lambda reads `size_` each time it is called, so `setMoment` stores the
 * size before it hands the frame to the controller.
 */
#include "UI/Search/MomentImage.h"

#include "UI/Moment/MomentCanvasGeometry.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace vesperline {

MomentImage::MomentImage(MomentPicture::Source source, const ostrel::Clock& clock,
                         std::chrono::milliseconds retryDelay, QWidget* parent)
    : QWidget(parent),
      controller_([this, source = std::move(source)](
                      const std::string& segmentPath, std::int64_t index,
                      std::int64_t frameID) { return source(segmentPath, index, frameID, size_); },
                  clock, retryDelay) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(this);
    spinner_ = new ActivityIndicator(20, this);
    spinner_->setObjectName("momentImageSpinner");
    stack->addWidget(spinner_, 0, Qt::AlignCenter);

    notice_ = new QWidget(this);
    notice_->setObjectName("momentImageNotice");
    auto* notice = new QVBoxLayout(notice_);
    notice->setSpacing(6);
    noticeSymbol_ = new QLabel(notice_);
    notice->addWidget(noticeSymbol_, 0, Qt::AlignHCenter);
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName("momentImageNoticeText");
    Theme::applyText(noticeText_, Theme::TextStyle::caption, Theme::Level::secondary);
    notice->addWidget(noticeText_, 0, Qt::AlignHCenter);
    stack->addWidget(notice_, 0, Qt::AlignCenter);

    connect(&controller_, &FrameThumbnailController::changed, this, &MomentImage::contentChanged);
    // Seen or not, as `WidgetSight` reports it, is passed to the controller as shown, which gates
    // the picture requests.
    connect(&sight_, &WidgetSight::seenChanged, &controller_, &FrameThumbnailController::setShown);
    // Sets up the spinner and notice for the controller's initial content before any `changed`
    // signal.
    contentChanged();
}

void MomentImage::setMoment(const ostrel::FrameSummary& frame, FrameImageLoader::Size size) {
    // Read before `setFrame` replaces the controller's frame. It is false when no frame was set
    // yet.
    const bool sameMoment = controller_.frame() && controller_.frame()->id == frame.id;
    const bool resized = size != size_;
    size_ = size;
    controller_.setFrame(frame);
    // The same moment at a new size is reloaded explicitly, so the source is called again with the
    // new `size_`.
    if (sameMoment && resized) {
        controller_.reload();
    }
}

void MomentImage::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void MomentImage::contentChanged() {
    const FrameThumbnailController::Content content = controller_.content();
    spinner_->setVisible(content == FrameThumbnailController::Content::loading);
    const bool noticed = content == FrameThumbnailController::Content::textOnly ||
                         content == FrameThumbnailController::Content::unavailable ||
                         content == FrameThumbnailController::Content::unreadable;
    notice_->setVisible(noticed);
    if (noticed) {
        const bool textOnly = content == FrameThumbnailController::Content::textOnly;
        // Unreadable reads "damaged or missing". The remaining case, unavailable, reads "no longer
        // kept".
        noticeText_->setText(textOnly ? tr("Text only — no image was saved")
                             : content == FrameThumbnailController::Content::unreadable
                                 ? tr("Image damaged or missing")
                                 : tr("Image no longer kept"));
        const QString symbol = textOnly ? QStringLiteral("text.alignleft") : QStringLiteral("eye.slash");
        // The symbol's pixmap is rendered again only when the symbol changes, not on every content
        // change.
        if (symbol != noticeSymbolName_) {
            noticeSymbolName_ = symbol;
            drawNoticeSymbol();
        }
    }
    update();
}

void MomentImage::drawNoticeSymbol() {
    // The symbol is square, with a side equal to the line height of the title2 font.
    const int side = QFontMetrics(Theme::font(Theme::TextStyle::title2)).height();
    noticeSymbol_->setPixmap(Symbols::pixmap(
        noticeSymbolName_, side, Theme::textColor(palette(), Theme::Level::tertiary), devicePixelRatioF()));
}

void MomentImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    if (cornerRadius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-pixel edge stroked later lies wholly inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_, cornerRadius_);
        painter.setClipPath(shape);
    }
    // With a clip path set, the backdrop and picture stay inside the rounded corners.
    painter.fillRect(rect(), Theme::pictureBackdrop);
    if (controller_.content() == FrameThumbnailController::Content::image) {
        // Content `image` is taken to mean the controller holds an image, which is dereferenced
        // without a check.
        const QImage& picture = *controller_.image();
        const QRectF target = MomentCanvasGeometry::fitted(picture.size(), QRectF(rect()));
        // `scaled_` supplies the picture at the fitted size and the screen's device pixel ratio,
        // so it stays sharp on high-density displays.
        painter.drawPixmap(target.topLeft(), scaled_.of(picture, target.size(), devicePixelRatioF()));
    }
    if (cornerRadius_ > 0) {
        // The edge is stroked unclipped so both halves of the pen width show.
        painter.setClipping(false);
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

void MomentImage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol's colour comes from the palette, so it is redrawn on a palette change. This is
    // skipped while no notice symbol has been chosen yet.
    if (event->type() == QEvent::PaletteChange && !noticeSymbolName_.isEmpty()) {
        drawNoticeSymbol();
    }
}

} // namespace vesperline
