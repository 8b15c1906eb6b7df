/*
 * Builds the Ask screen: a stacked widget holding the unavailable notice and the conversation
 * page, which is a scrolling centred column of introduction and exchange views, an optional row
 * offering a found server, and the composer with its send button or activity indicator. The
 * controller owns all state and becomes the screen's child; the screen redraws parts on its
 * signals and forwards typing, sends, example clicks and source clicks back to it. exchangeViews_
 * mirrors the controller's exchanges by index: added ones are appended, changed ones updated in
 * place, and all deleted when the conversation is cleared. Show and hide events tell the
 * controller, which picks the notice refresh or the composer focus.
 */
#include "UI/Ask/AskScreen.h"

#include "UI/Ask/AskController.h"
#include "UI/Ask/ComposerField.h"
#include "UI/Ask/ExchangeView.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/Divider.h"
#include "UI/Shared/EmptyStateView.h"
#include "UI/Shared/GradientLabel.h"
#include "UI/Shared/LinkButton.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperline {

namespace {

// Spacings and paddings in pixels between the screen's parts.
constexpr int noticeSpacing = 16;
constexpr int noticeBottomPadding = 40;
constexpr int exchangeSpacing = 18;
constexpr int introductionSpacing = 12;
constexpr int examplesSpacing = 8;
constexpr int composerSpacing = 10;
constexpr int composerPadding = 14;
constexpr int askingIndicatorSide = 16;
// Length of the animated scroll to a new exchange.
constexpr int scrollMilliseconds = 250;

// The send button: the round arrow in the ink gradient, grey while there is nothing to send.
class SendButton final : public QAbstractButton {
  public:
    // Tab focus only: clicking the button sends without taking the focus away from the composer.
    explicit SendButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        // A square as tall as a line of title text.
        const int side = QFontMetrics(Theme::font(Theme::TextStyle::title)).height();
        return {side, side};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The symbol is drawn as the largest centred square, whatever shape the layout gives the
        // button.
        const int side = std::min(width(), height());
        // Enabled follows canSend(): the gradient when a question can be sent, secondary text
        // colour otherwise.
        const QBrush brush = isEnabled() ? QBrush(Theme::inkGradient(Theme::appearance(palette())))
                                         : QBrush(Theme::textColor(palette(), Theme::Level::secondary));
        QPainter painter(this);
        painter.drawPixmap(
            (width() - side) / 2, (height() - side) / 2,
            Symbols::pixmap(QStringLiteral("arrow.up.circle.fill"), side, brush, devicePixelRatioF()));
    }
};

// Installs a margin-free vertical layout on the widget and returns it for the caller to fill.
QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

AskScreen::AskScreen(AskController* controller, FrameThumbnailController::ImageSource pictures,
                     QWidget* parent)
    : QWidget(parent), controller_(controller), pictures_(std::move(pictures)) {
    // Parenting the controller ties its life to the screen's.
    controller_->setParent(this);
    pages_ = new QStackedWidget(this);
    // Pages are switched by widget pointer, not by index, so their order here is free.
    pages_->addWidget(makeNotice());
    pages_->addWidget(makeConversation());
    column(this, 0)->addWidget(pages_);

    connect(controller_, &AskController::availabilityChanged, this, &AskScreen::availabilityChanged);
    connect(controller_, &AskController::searchHintChanged, this,
            [this] { searchHint_->setText(controller_->searchHint()); });
    connect(controller_, &AskController::questionChanged, this, &AskScreen::questionChanged);
    connect(controller_, &AskController::askingChanged, this, &AskScreen::askingChanged);
    connect(controller_, &AskController::exchangeAdded, this, &AskScreen::exchangeAdded);
    connect(controller_, &AskController::conversationCleared, this, &AskScreen::conversationCleared);
    connect(controller_, &AskController::exchangeChanged, this, [this](int index) {
        // at() holds because views are appended in step with exchanges and cleared with them.
        exchangeViews_.at(static_cast<std::size_t>(index))
            ->setExchange(controller_->exchanges().at(static_cast<std::size_t>(index)));
    });
    connect(controller_, &AskController::composerFocusRequested, this,
            [this] { composer_->setFocus(Qt::OtherFocusReason); });

    // No signal has fired yet, so the page, the offer row and the send state are set from the
    // controller's current state.
    availabilityChanged();
    askingChanged();
}

QWidget* AskScreen::makeNotice() {
    notice_ = new QWidget;
    notice_->setObjectName("askNotice");
    QVBoxLayout* layout = column(notice_, noticeSpacing);
    // Only the bottom is padded, lifting the notice off the bottom edge.
    layout->setContentsMargins(0, 0, 0, noticeBottomPadding);
    // Starts with no message; availabilityChanged() fills in the availability's reason.
    noticeState_ = new EmptyStateView("text.bubble", AskController::unavailableTitle(), {}, notice_);
    noticeState_->setObjectName("askUnavailable");
    layout->addWidget(noticeState_, 1);
    searchHint_ = new QLabel(controller_->searchHint(), notice_);
    searchHint_->setObjectName("askSearchHint");
    // Plain text, so the shortcut and any other characters of the hint are shown as they are.
    searchHint_->setTextFormat(Qt::PlainText);
    searchHint_->setWordWrap(true);
    searchHint_->setAlignment(Qt::AlignHCenter);
    Theme::applyText(searchHint_, Theme::TextStyle::callout, Theme::Level::secondary);
    layout->addWidget(searchHint_);
    return notice_;
}

QWidget* AskScreen::makeConversation() {
    conversation_ = new QWidget;
    conversation_->setObjectName("askConversation");
    QVBoxLayout* layout = column(conversation_, 0);

    auto* content = new QWidget;
    content->setObjectName("askColumn");
    // The column grows only up to this width; wider windows widen the side spacers instead.
    content->setMaximumWidth(contentWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    exchanges_ = column(content, exchangeSpacing);
    exchanges_->setContentsMargins(Theme::pagePadding, Theme::pagePadding, Theme::pagePadding,
                                   Theme::pagePadding);
    exchanges_->addWidget(makeIntroduction());
    // The stretch stays last: exchangeAdded() inserts each view before it, keeping the
    // conversation at the top.
    exchanges_->addStretch(1);

    auto* page = new QWidget;
    page->setObjectName("askPage");
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    // The column takes all the width up to its limit; only then do the margins on either side grow.
    centred->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    centred->addWidget(content, 1);
    centred->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The page's height follows its width (wrapped texts): the scroll area asks it for the height at
    // the width it has, not for the tall minimum of its narrowest width.
    page->setMinimumHeight(1);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("askScroll");
    scroll_->setWidget(page);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Animates the vertical scroll bar's value, which moves the view.
    scrolling_ = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
    scrolling_->setDuration(scrollMilliseconds);
    scrolling_->setEasingCurve(QEasingCurve::OutCubic);

    layout->addWidget(scroll_, 1);
    layout->addWidget(new Divider);
    // From top to bottom: the scrolling conversation, a divider, the server offer (hidden unless
    // one is found) and the composer.
    layout->addWidget(makeServerOffer());
    layout->addWidget(makeComposer());
    return conversation_;
}

QWidget* AskScreen::makeServerOffer() {
    serverOffer_ = new QWidget;
    serverOffer_->setObjectName("askServerOffer");
    auto* row = new QHBoxLayout(serverOffer_);
    // No bottom margin: the composer row below brings its own top padding.
    row->setContentsMargins(composerPadding, composerPadding, composerPadding, 0);
    row->setSpacing(composerSpacing);
    serverOfferText_ = new QLabel(serverOffer_);
    serverOfferText_->setObjectName("askServerOfferText");
    serverOfferText_->setTextFormat(Qt::PlainText);
    serverOfferText_->setWordWrap(true);
    Theme::applyText(serverOfferText_, Theme::TextStyle::callout, Theme::Level::secondary);
    row->addWidget(serverOfferText_, 1, Qt::AlignVCenter);
    // Chosen by a click, or by a key once the user moved the focus there: never by typing a question.
    auto* use = new QPushButton(tr("Use This Server"), serverOffer_);
    use->setObjectName("askUseFoundServer");
    use->setFocusPolicy(Qt::TabFocus);
    use->setAutoDefault(false);
    connect(use, &QPushButton::clicked, controller_, &AskController::useFoundServer);
    row->addWidget(use, 0, Qt::AlignVCenter);
    row->addStretch(0); // what the sentence leaves: the button stays right after it
    return serverOffer_;
}

QWidget* AskScreen::makeIntroduction() {
    introduction_ = new QWidget;
    introduction_->setObjectName("askIntroduction");
    QVBoxLayout* layout = column(introduction_, introductionSpacing);
    layout->setContentsMargins(0, Theme::pagePadding, 0, 0);
    auto* title = new GradientLabel(tr("Ask your memory"), QStringLiteral("text.bubble"),
                                    Theme::TextStyle::title2, QFont::DemiBold, introduction_);
    title->setObjectName("askTitle");
    layout->addWidget(title);
    auto* line = new QLabel(tr("Vesperline searches what you've seen and answers with the local model. "
                               "Nothing leaves your computer."),
                            introduction_);
    line->setObjectName("askIntroductionText");
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    Theme::applyText(line, Theme::TextStyle::body, Theme::Level::secondary);
    layout->addWidget(line);

    auto* examples = new QVBoxLayout;
    examples->setSpacing(examplesSpacing);
    const QStringList questions = AskController::examples();
    // Each button captures its own index, and its name counts from 1: askExample1, askExample2,
    // askExample3.
    for (int i = 0; i < questions.size(); ++i) {
        auto* example = new LinkButton(questions[i], QStringLiteral("text.bubble"), Theme::TextStyle::body,
                                       introduction_);
        example->setObjectName(QStringLiteral("askExample%1").arg(i + 1));
        // The controller is the connection's context, so the click stops reaching it once it is
        // gone.
        connect(example, &LinkButton::clicked, controller_, [this, i] { controller_->askExample(i); });
        examples->addWidget(example, 0, Qt::AlignLeft);
    }
    layout->addLayout(examples);
    return introduction_;
}

QWidget* AskScreen::makeComposer() {
    auto* composer = new QWidget;
    composer->setObjectName("askComposer");
    auto* row = new QHBoxLayout(composer);
    row->setContentsMargins(composerPadding, composerPadding, composerPadding, composerPadding);
    row->setSpacing(composerSpacing);
    composer_ = new ComposerField(composer);
    composer_->setObjectName("askField");
    composer_->setPlaceholderText(tr("Ask about anything you've seen…"));
    row->addWidget(composer_, 1, Qt::AlignVCenter);

    auto* send = new SendButton(composer);
    send->setObjectName("askSend");
    send->setAccessibleName(tr("Send"));
    send->setToolTip(tr("Send (Ctrl+Return)"));
    // Ctrl+Return clicks the button, which calls ask(); ask() itself ignores the call while a
    // question is answered.
    send->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    sendButton_ = send;
    askingIndicator_ = new ActivityIndicator(askingIndicatorSide, composer);
    askingIndicator_->setObjectName("askProgress");
    // Both take the same place; the row keeps its height when one stands in for the other.
    const QSize slot = send->sizeHint();
    // The indicator gets at least the send button's size, so swapping them leaves the row as it
    // was.
    askingIndicator_->setMinimumSize(slot);
    row->addWidget(send, 0, Qt::AlignVCenter);
    row->addWidget(askingIndicator_, 0, Qt::AlignVCenter);

    connect(composer_, &ComposerField::textChanged, controller_,
            [this] { controller_->setQuestion(composer_->toPlainText()); });
    connect(composer_, &ComposerField::submitted, controller_, &AskController::ask);
    connect(send, &QAbstractButton::clicked, controller_, &AskController::ask);
    return composer;
}

void AskScreen::availabilityChanged() {
    const AIAvailability& availability = controller_->availability();
    // The offer row shows exactly when the availability names a found server, with its unavailable
    // message as the sentence.
    const bool offered = availability.foundServer().has_value();
    serverOffer_->setVisible(offered);
    serverOfferText_->setText(offered ? availability.unavailableMessage.value_or(QString()) : QString());
    // On one line where it fits, wrapped where it does not; never wider than its text.
    serverOfferText_->setMaximumWidth(
        serverOfferText_->fontMetrics().horizontalAdvance(serverOfferText_->text()) + 1);
    // The conversation page shows while the model is usable or a server is offered; the notice
    // only when neither holds.
    if (availability.isAvailable() || offered) {
        pages_->setCurrentWidget(conversation_);
    } else {
        noticeState_->setContent("text.bubble", AskController::unavailableTitle(),
                                 availability.unavailableMessage.value_or(QString()));
        pages_->setCurrentWidget(notice_);
    }
    questionChanged(); // whether there is a model to send to
}

void AskScreen::questionChanged() {
    // The field is rewritten only when it differs, e.g. emptied after asking or filled by an
    // example; the blocker keeps that write from echoing back through textChanged into
    // setQuestion.
    if (composer_->toPlainText() != controller_->question()) {
        const QSignalBlocker blocker(composer_);
        composer_->setPlainText(controller_->question());
    }
    // canSend() depends on the availability too, which is why availabilityChanged() calls this
    // method.
    sendButton_->setEnabled(controller_->canSend());
}

void AskScreen::askingChanged() {
    // Exactly one of the two is visible: the indicator while asking, the send button otherwise.
    sendButton_->setVisible(!controller_->asking());
    askingIndicator_->setVisible(controller_->asking());
}

void AskScreen::exchangeAdded() {
    const std::vector<AskController::Exchange>& exchanges = controller_->exchanges();
    // The new exchange is always the controller's last.
    auto* view = new ExchangeView(*controller_, exchanges.back(), pictures_);
    view->setObjectName(QStringLiteral("exchange%1").arg(exchanges.size()));
    // Captured for this view's source clicks, which name only the source's index.
    const std::size_t index = exchanges.size() - 1;
    connect(view, &ExchangeView::sourceClicked, controller_,
            [this, index](std::size_t source) { controller_->openSource(index, source); });
    // Before the stretch that keeps the conversation at the top.
    exchanges_->insertWidget(exchanges_->count() - 1, view);
    exchangeViews_.push_back(view);
    // The introduction shows only while the conversation is empty; conversationCleared() brings it
    // back.
    introduction_->hide();
    // Once the new exchange has its place.
    QTimer::singleShot(0, this, &AskScreen::scrollToNewest);
}

void AskScreen::conversationCleared() {
    for (ExchangeView* view : exchangeViews_) {
        // Deleting a view also takes it out of the column's layout.
        delete view;
    }
    exchangeViews_.clear();
    introduction_->show();
}

void AskScreen::scrollToNewest() {
    if (exchangeViews_.empty()) {
        return;
    }
    // Handles pending layout requests now, so the newest view's position and height are current
    // before they are measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const ExchangeView* newest = exchangeViews_.back();
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The newest view's bottom edge in the scrolled page's coordinates.
    const int bottom = newest->mapTo(scroll_->widget(), QPoint(0, newest->height())).y();
    // Scrolls so that edge sits at the viewport's bottom; e.g. bottom 1200 with a 500 high
    // viewport gives 700, clamped to the scroll bar's range.
    const int target = std::clamp(bottom - scroll_->viewport()->height(), bar->minimum(), bar->maximum());
    // A running scroll stops first, so the new one starts from where the bar is now.
    scrolling_->stop();
    scrolling_->setStartValue(bar->value());
    scrolling_->setEndValue(target);
    scrolling_->start();
}

void AskScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Also when the window is restored, letting the controller refresh the notice or focus the
    // composer each time the screen comes back.
    controller_->setShown(true);
}

void AskScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    controller_->setShown(false);
}

} // namespace vesperline
