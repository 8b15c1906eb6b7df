#pragma once

#include "UI/Shared/FrameThumbnailController.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vesperline {

class ActivityIndicator;
class AskController;
class ComposerField;
class EmptyStateView;
class ExchangeView;

// The Ask section: questions about what the user saw, answered from the memory by the language
// model on this computer. While the model can be used: the conversation (an introduction with
// example questions before the first one), scrolled to each new question, and the composer under it.
// With a server found on this computer and none chosen, the same, with the offer of that server
// above the composer (its sentence and the button that chooses it), and nothing sent before it is
// chosen; otherwise the reason the model cannot be used, and where search still works.
//
// It renders its controller and forwards what the user does; the main window places it as it is.
class AskScreen final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int contentWidth = 820;

    // Takes the controller as its child; `pictures` draws the sources' thumbnails
    // (`FrameThumbnailController::thumbnails` of the app's frame image loader).
    AskScreen(AskController* controller, FrameThumbnailController::ImageSource pictures,
              QWidget* parent = nullptr);

    AskController& controller() const { return *controller_; }
    const std::vector<ExchangeView*>& exchangeViews() const { return exchangeViews_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeNotice();
    QWidget* makeConversation();
    QWidget* makeIntroduction();
    QWidget* makeServerOffer();
    QWidget* makeComposer();

    void availabilityChanged();
    void questionChanged();
    void askingChanged();
    void exchangeAdded();
    // Takes away every exchange and shows the introduction again.
    void conversationCleared();
    // Scrolls so that the newest exchange ends at the bottom of the visible area.
    void scrollToNewest();

    AskController* controller_;
    FrameThumbnailController::ImageSource pictures_;
    QStackedWidget* pages_ = nullptr;
    QWidget* notice_ = nullptr;
    EmptyStateView* noticeState_ = nullptr;
    QWidget* serverOffer_ = nullptr;
    QLabel* serverOfferText_ = nullptr;
    QLabel* searchHint_ = nullptr;
    QWidget* conversation_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* exchanges_ = nullptr;
    QWidget* introduction_ = nullptr;
    ComposerField* composer_ = nullptr;
    QWidget* sendButton_ = nullptr;
    ActivityIndicator* askingIndicator_ = nullptr;
    QPropertyAnimation* scrolling_ = nullptr;
    std::vector<ExchangeView*> exchangeViews_;
};

} // namespace vesperline
