/*
 * Drives the Ask screen end to end over the fixture's store, fake model and recorded events: each
 * test builds an AskScreen, acts through its controller or with simulated keys and clicks, then
 * checks named child widgets found by object name. Questions pass from the composer or controller
 * to the fake model, whose plan reply returns at once while its answer can be held back to keep a
 * question in flight. Answers come back into exchange views with numbered source rows whose
 * thumbnails are drawn by screenPicture instead of read from disk. Several tests also save
 * pictures of the screen in a given state through savePictures, using a factory that rebuilds that
 * state.
 */
#include "UI/Ask/AskScreen.h"

#include "AskFixture.h"
#include "Support/QtPrinters.h"
#include "Support/ViewPictures.h"
#include "UI/Ask/ComposerField.h"
#include "UI/Ask/ExchangeView.h"
#include "UI/Ask/QuestionBubble.h"
#include "UI/Ask/SourceRow.h"
#include "UI/Shared/FrameThumbnail.h"
#include "UI/Theme/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace vesperline {
namespace {

// A made-up screen for a source's thumbnail: a window in a colour of its own on a dark desktop.
QImage screenPicture(std::int64_t frameID) {
    // Same size as the fixture's segment frames; the hue comes from frameID * 67 % 360, always
    // within 0..359, so frame 1 gets hue 67 and frame 2 hue 134, telling neighbouring sources
    // apart.
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(52, 64, 84));
    painter.fillRect(QRect(160, 100, 1280, 800),
                     QColor::fromHsv(static_cast<int>(frameID * 67 % 360), 40, 245));
    // Twelve grey bars stand for text lines; each width is 600 plus up to 499 more, varied by line
    // and frame, so no two thumbnails look alike.
    for (int line = 0; line < 12; ++line) {
        painter.fillRect(QRect(240, 200 + line * 52, 600 + (line * 97 + frameID * 31) % 500, 18),
                         QColor(120, 126, 140));
    }
    return image;
}

class AskScreenTest : public AskFixture {
  protected:
    // The controller is released from its unique_ptr and handed to the screen as a raw pointer.
    // The thumbnail loader ignores its first two arguments and returns an already finished future,
    // so thumbnails fill in without any file or decoding work.
    std::unique_ptr<AskScreen> makeScreen(AIAvailability availability = AIAvailability::available(),
                                          QSize size = {900, 680}) {
        auto screen = std::make_unique<AskScreen>(makeController(std::move(availability)).release(),
                                                  [](const std::string&, std::int64_t, std::int64_t frameID) {
                                                      return QtFuture::makeReadyFuture(
                                                          std::optional(screenPicture(frameID)));
                                                  });
        screen->resize(size);
        return screen;
    }
    // A screen on show whose question about the invoice has been answered, its thumbnails drawn.
    std::unique_ptr<AskScreen> answeredScreen() {
        // Shown first so thumbnails have a visible place to draw into before the answer arrives.
        auto screen = makeScreen();
        screen->show();
        screen->controller().setQuestion(QStringLiteral("Who sent me the invoice last week?"));
        screen->controller().ask();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->controller().asking(); }, patience));
        // Waiting for every thumbnail to reach image content keeps saved pictures from catching a
        // placeholder; an empty list keeps waiting, since the invoices should give at least one
        // source.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QList<FrameThumbnail*> thumbnails = screen->findChildren<FrameThumbnail*>();
            return !thumbnails.empty() &&
                   std::all_of(thumbnails.begin(), thumbnails.end(), [](auto* thumbnail) {
                       return thumbnail->controller().content() == FrameThumbnailController::Content::image;
                   });
        }));
        return screen;
    }
    void addInvoices() {
        // Three invoice moments at different ages: an hour ago, yesterday 12:05 (now is 14:05:09,
        // less a day and two hours) with no app or title, and three days ago as a file. All
        // mention the planned keyword, so each can be a source.
        add(now - 3600, "Mail", "Invoice 2024-117 from ACME Supplies",
            {"Invoice from ACME", "Total due 1,240.00"});
        add(now - 86400 - 7200, std::nullopt, std::nullopt, {"ACME invoice draft"});
        add(now - 3 * 86400, "Files", "invoice-acme.pdf", {"invoice number 2024-117"});
    }
    template <typename Widget> static Widget* find(const QWidget& screen, const char* name) {
        // EXPECT_TRUE with the name attached reports which object name was missing, instead of a
        // bare failure.
        Widget* widget = screen.findChild<Widget*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    static QString page(const AskScreen& screen) {
        // The object name of the stacked widget's current page, such as "askNotice" or
        // "askConversation".
        return screen.findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
};

TEST_F(AskScreenTest, AnUnavailableModelShowsItsReasonAndWhereSearchStillWorks) {
    const QString reason = QStringLiteral("The local language model is not running.");
    auto screen = makeScreen(AIAvailability::unavailable(reason));
    screen->show();
    EXPECT_EQ(page(*screen), "askNotice");
    EXPECT_EQ(find<QLabel>(*screen, "emptyStateTitle")->text(), "Ask needs the local model");
    EXPECT_EQ(find<QLabel>(*screen, "emptyStateMessage")->text(), reason);
    EXPECT_EQ(find<QLabel>(*screen, "askSearchHint")->text(),
              "Search still works everywhere: press Shift+Super+Space and type what you remember.");
    // Building and showing the screen asked the model for one permissions refresh and nothing
    // else.
    EXPECT_EQ(events, std::vector<std::string>{"refresh"});
    // No composer while the model cannot be used.
    EXPECT_FALSE(find<ComposerField>(*screen, "askField")->isVisible());

    // A new reason replaces the old one; the model coming back brings the composer, with the focus.
    const QString loading = QStringLiteral("The local language model is still loading. Try again later.");
    screen->controller().setAvailability(AIAvailability::unavailable(loading));
    EXPECT_EQ(find<QLabel>(*screen, "emptyStateMessage")->text(), loading);
    // Made the active window before the model returns, so the focus can actually land in the
    // composer.
    QApplication::setActiveWindow(screen.get());
    screen->controller().setAvailability(AIAvailability::available());
    EXPECT_EQ(page(*screen), "askConversation");
    EXPECT_TRUE(QTest::qWaitFor([&] { return find<ComposerField>(*screen, "askField")->hasFocus(); }));

    // The factory makes a fresh unavailable screen, so the picture does not show the state reached
    // above.
    EXPECT_TRUE(testsupport::savePictures("ask-unavailable",
                                          [&] { return makeScreen(AIAvailability::unavailable(reason)); }));
}

// Typing a question while a found server is offered goes to the composer and sends nothing: the
// server is chosen only by a click, or by a key on its button once the user moved there.
TEST_F(AskScreenTest, AServerFoundOnThisComputerIsOfferedAndUsedOnlyWhenChosen) {
    using Location = platform::LanguageModel::Location;
    // A model that is not yet usable but carries a found location; its message is the offer
    // sentence checked below.
    const AIAvailability found{
        QStringLiteral("Found a model server at 127.0.0.1:11434. Nothing is sent to it until you choose to "
                       "use it."),
        Location{"http://127.0.0.1:11434", "llama3.2", Location::Source::found}};
    addInvoices();
    auto screen =
        makeScreen(AIAvailability::unavailable(QStringLiteral("The local language model is not running.")));
    screen->show();
    // Typing and focus checks below need the window active, or key events and focus changes would
    // not take effect.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto* use = find<QPushButton>(*screen, "askUseFoundServer");
    EXPECT_FALSE(use->isVisible());
    screen->controller().setAvailability(found);
    EXPECT_EQ(page(*screen), "askConversation");
    EXPECT_EQ(find<QLabel>(*screen, "askServerOfferText")->text(), *found.unavailableMessage);
    ASSERT_TRUE(use->isVisible());

    auto* field = find<ComposerField>(*screen, "askField");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    // Typed into whatever has focus, which the line above proved is the composer, so the keys
    // reach it as a user's would.
    QTest::keyClicks(QApplication::focusWidget(), "Who sent the invoice?");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(field->toPlainText(), "Who sent the invoice?");
    EXPECT_TRUE(screen->exchangeViews().empty());
    // The question stays in the field and is not sent: send is disabled while no model is chosen.
    EXPECT_FALSE(find<QAbstractButton>(*screen, "askSend")->isEnabled());
    EXPECT_EQ(events, std::vector<std::string>{"refresh"}) << "nothing chosen for the user";

    // The button stands beside its sentence, on the same line.
    auto* offer = find<QLabel>(*screen, "askServerOfferText");
    QRect sentence = offer->geometry();
    // The label may be wider than its words; clipping the rect to the text's advance (plus one
    // pixel) measures the gap from where the sentence ends. The button must start after that end,
    // at most two page paddings away.
    sentence.setWidth(std::min(sentence.width(), offer->fontMetrics().horizontalAdvance(offer->text()) + 1));
    const QRect button = use->geometry();
    EXPECT_GE(button.left(), sentence.right());
    EXPECT_LE(button.left() - sentence.right(), 2 * Theme::pagePadding);
    // The button's vertical centre lies within the sentence's height, so both sit on one line.
    EXPECT_TRUE(sentence.contains(sentence.left(), button.center().y()));

    // Moving there and pressing Space chooses it; the question stays to be sent.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), use);
    QTest::keyClick(use, Qt::Key_Space);
    // Choosing records "use" with the server's address; the screen itself does not change
    // availability, which the test then does as the app model would.
    EXPECT_EQ(events, (std::vector<std::string>{"refresh", "use http://127.0.0.1:11434"}));
    screen->controller().setAvailability(AIAvailability::available());
    EXPECT_FALSE(use->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    EXPECT_EQ(field->toPlainText(), "Who sent the invoice?");

    EXPECT_TRUE(testsupport::savePictures("ask-server-found", [&] { return makeScreen(found); }));
}

TEST_F(AskScreenTest, AnExampleIsAskedAndItsAnswerShowsNumberedSourcesThatOpenTheirMoments) {
    addInvoices();
    auto screen = makeScreen();
    screen->show();
    EXPECT_EQ(page(*screen), "askConversation");
    EXPECT_TRUE(find<QWidget>(*screen, "askIntroduction")->isVisible());
    EXPECT_EQ(find<QAbstractButton>(*screen, "askExample2")->text(), "Which articles did I read yesterday?");
    EXPECT_TRUE(testsupport::savePictures("ask-introduction", [&] { return makeScreen(); }));

    // The plan reply returns at once, but the answer waits, so the question stays in flight for
    // the checks below.
    hold();
    QAbstractButton* example = find<QAbstractButton>(*screen, "askExample1");
    QTest::mouseClick(example, Qt::LeftButton, {}, example->rect().center());
    // One pass of the event loop lets the new exchange be laid out before its position is
    // measured.
    QApplication::processEvents(); // the new exchange takes its place
    ASSERT_EQ(screen->exchangeViews().size(), 1u);
    const ExchangeView* exchange = screen->exchangeViews()[0];
    EXPECT_FALSE(find<QWidget>(*screen, "askIntroduction")->isVisible());
    EXPECT_EQ(exchange->bubble()->text(), "What was the order number I saw last week?");
    // The bubble keeps to the trailing edge of the column.
    const QWidget* column = find<QWidget>(*screen, "askColumn");
    // The bubble's right edge, mapped into the column, sits exactly one page padding inside the
    // column's right edge.
    EXPECT_EQ(exchange->bubble()->mapTo(column, QPoint(exchange->bubble()->width(), 0)).x(),
              column->width() - Theme::pagePadding);
    EXPECT_TRUE(find<QWidget>(*exchange, "searchingRow")->isVisible());
    EXPECT_FALSE(find<QWidget>(*exchange, "answerCard")->isVisible());
    // Meanwhile a spinner stands in the send button's place.
    EXPECT_FALSE(find<QAbstractButton>(*screen, "askSend")->isVisible());
    EXPECT_TRUE(find<QWidget>(*screen, "askProgress")->isVisible());

    // Releasing lets the blocked model call return its answer.
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controller().asking(); }, patience));
    EXPECT_FALSE(find<QWidget>(*exchange, "searchingRow")->isVisible());
    EXPECT_TRUE(find<QWidget>(*exchange, "answerCard")->isVisible());
    // The fake's answer is "\n It was ACME [1].\n"; the shown text has its surrounding whitespace
    // and newlines removed.
    EXPECT_EQ(find<QLabel>(*exchange, "answerText")->text(), "It was ACME [1].");
    EXPECT_TRUE(find<QLabel>(*exchange, "sourcesHeading")->isVisible());
    // All three invoices come back as sources, in the order newest first: the mail, yesterday's
    // draft, then the file.
    ASSERT_EQ(exchange->sourceRows().size(), 3u);
    const SourceRow* third = exchange->sourceRows()[2];
    EXPECT_EQ(third->number(), "[3]");

    EXPECT_EQ(third->title(), "invoice-acme.pdf");
    // Yesterday's moment has no app or title, so its detail starts with the separator; 12:05 PM
    // follows from now less a day and two hours in Istanbul, with a narrow no-break space before
    // PM as the en_US format writes it.
    EXPECT_EQ(exchange->sourceRows()[1]->detail(), " · Yesterday 12:05\u202FPM");
    EXPECT_EQ(find<QWidget>(*third, "sourceThumbnail")->size(), QSize(64, 40));
    EXPECT_TRUE(find<QAbstractButton>(*screen, "askSend")->isVisible());

    // A click anywhere on a row, the title included, opens its moment.
    const QWidget* title = find<QWidget>(*exchange->sourceRows()[1], "sourceTitle");
    // Clicked at the title's centre, mapped into the row, to show a click on the title still
    // reaches the row.
    QTest::mouseClick(exchange->sourceRows()[1], Qt::LeftButton, {},
                      title->mapTo(exchange->sourceRows()[1], title->rect().center()));
    // The expected frame is read from the controller's second source, matching the row clicked.
    const ostrel::FrameSummary& yesterday = screen->controller().exchanges()[0].sources[1].frame;
    // A source click first records a find, then opens the timeline at that frame's id and
    // timestamp.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "find", "timeline " + std::to_string(yesterday.id) + " at " +
                                      std::to_string(static_cast<std::int64_t>(yesterday.timestamp))}));

    EXPECT_TRUE(testsupport::savePictures("ask-answer", [&] { return answeredScreen(); }));
}

TEST_F(AskScreenTest, ADeletionWithAnAnswerOnScreenTakesItsTextAndSourcesAway) {
    addInvoices();
    auto screen = answeredScreen();
    const ExchangeView* exchange = screen->exchangeViews().at(0);
    ASSERT_EQ(exchange->sourceRows().size(), 3u);
    // Collects the id of every stored frame and deletes them all, so every source of the answer is
    // gone.
    hub.sync([](ostrel::MemoryStore& store) {
        std::vector<std::int64_t> ids;
        for (const auto& frame : store.frames(0, 1e12, 1000, false)) {
            ids.push_back(frame.id);
        }
        store.deleteFrames(ids);
    });
    // The screen learns of the deletion only through this call; the wait covers the controller
    // refreshing its sources.
    screen->controller().momentsRemoved();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exchange->sourceRows().empty(); }, patience));
    EXPECT_EQ(find<QLabel>(*exchange, "answerText")->text(), AskController::deletedAnswerText());
    EXPECT_FALSE(find<QLabel>(*exchange, "sourcesHeading")->isVisible());
    // Rows not yet destroyed may still exist as children, so each must at least be hidden.
    for (const SourceRow* row : screen->findChildren<SourceRow*>()) {
        EXPECT_FALSE(row->isVisible());
    }
}

TEST_F(AskScreenTest, AnEraseTakesTheWholeConversationAwayQuestionsAndAll) {
    // Kept as a lambda so the saved picture can rebuild the same erased state from scratch; each
    // call adds the invoices again and deletes everything again.
    const auto erased = [&] {
        addInvoices();
        auto screen = answeredScreen();
        hub.sync([](ostrel::MemoryStore& store) {
            std::vector<std::int64_t> ids;
            for (const auto& frame : store.frames(0, 1e12, 1000, false)) {
                ids.push_back(frame.id);
            }
            store.deleteFrames(ids);
        });
        // In the order the app model tells them.
        screen->controller().memoryErased();
        screen->controller().momentsRemoved();
        // Lets deferred deletions and layout run before the exchange widgets are counted.
        QApplication::processEvents();
        return screen;
    };
    auto screen = erased();
    EXPECT_TRUE(screen->exchangeViews().empty());
    EXPECT_TRUE(screen->controller().exchanges().empty());
    EXPECT_TRUE(screen->findChildren<ExchangeView*>().empty()) << "no question stays on screen";
    EXPECT_TRUE(find<QWidget>(*screen, "askIntroduction")->isVisible());
    // ExchangeView children are checked besides exchangeViews, so no widget of an old exchange is
    // left behind even if the list is cleared.
    EXPECT_TRUE(testsupport::savePictures("ask-after-erase", [&] { return erased(); }));

    // The conversation starts afresh.
    screen->controller().setQuestion(QStringLiteral("What did I read?"));
    // A new question after the erase makes a single exchange, proving none of the old ones come
    // back.
    screen->controller().ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controller().asking(); }, patience));
    ASSERT_EQ(screen->exchangeViews().size(), 1u);
    EXPECT_EQ(screen->exchangeViews()[0]->bubble()->text(), "What did I read?");
    EXPECT_FALSE(find<QWidget>(*screen, "askIntroduction")->isVisible());
}

TEST_F(AskScreenTest, AFailedAnswerIsShownWithoutSources) {
    // A plan reply that cannot be read as a plan makes the ask fail, which the screen shows as a
    // general message with no sources.
    plan = "not a plan";
    auto screen = makeScreen();
    screen->show();
    screen->controller().setQuestion(QStringLiteral("What did I read?"));
    screen->controller().ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controller().asking(); }, patience));
    const ExchangeView* exchange = screen->exchangeViews().at(0);
    EXPECT_EQ(find<QLabel>(*exchange, "answerText")->text(),
              "The model gave no usable reply right now. Try again later.");
    EXPECT_FALSE(find<QLabel>(*exchange, "sourcesHeading")->isVisible());
    EXPECT_TRUE(exchange->sourceRows().empty());
}

TEST_F(AskScreenTest, AQuestionTooLongToSearchIsAnsweredWithTheLimitAndStaysInTheComposer) {
    // A pasted paragraph of 72 words.
    const QString question =
        QStringLiteral("Which invoice did I see in the mail from ACME last week, and was it "
                       "the one that the portal said was due at the end of June or the "
                       "one that I had already paid? ")
            .repeated(2)
            .trimmed();
    // The limit is checked without the model, so the refusal shows at once and no wait is needed
    // before reading the exchange.
    const auto refused = [&] {
        auto screen = makeScreen();
        screen->show();
        screen->controller().setQuestion(question);
        screen->controller().ask();
        return screen;
    };
    auto screen = refused();
    const ExchangeView* exchange = screen->exchangeViews().at(0);
    EXPECT_EQ(find<QLabel>(*exchange, "answerText")->text(),
              "That question is too long to search for. Ask it in at most 64 words and 1,000 characters.");
    // The refused question is kept in the composer so it can be shortened instead of retyped.
    EXPECT_EQ(find<ComposerField>(*screen, "askField")->toPlainText(), question);
    EXPECT_TRUE(testsupport::savePictures("ask-too-long", [&] { return refused(); }));
}

TEST_F(AskScreenTest, TheComposerSendsWithReturnOrTheButtonAndGrowsToFourLines) {
    addInvoices();
    auto screen = makeScreen();
    screen->show();
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto* field = find<ComposerField>(*screen, "askField");
    auto* send = find<QAbstractButton>(*screen, "askSend");
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    // Send starts disabled while the composer is empty.
    EXPECT_FALSE(send->isEnabled());

    // Spaces alone: grey, and Return does nothing.
    QTest::keyClicks(field, "   ");
    EXPECT_FALSE(send->isEnabled());
    // Return with only spaces sends nothing and does not clear the field.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(screen->exchangeViews().empty());
    EXPECT_EQ(field->toPlainText(), "   ");

    // Shift+Return starts a new line; the field grows with them up to four lines.
    field->clear();
    QTest::keyClicks(field, "one");
    // Height of a single line, the baseline the field grows from and shrinks back to.
    EXPECT_EQ(field->shownLines(), 1);
    const int oneLine = field->height();
    // Five Shift+Returns give six lines of text, two more than the field shows; shownLines stops
    // at maximumLines and the height has grown past one and a half lines.
    for (int line = 0; line < 5; ++line) {
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "more");
    }
    EXPECT_EQ(field->toPlainText(), "one\nmore\nmore\nmore\nmore\nmore");
    EXPECT_EQ(field->shownLines(), ComposerField::maximumLines);
    EXPECT_GT(field->height(), 3 * oneLine / 2);
    EXPECT_TRUE(send->isEnabled());

    // Return sends; the field empties and shrinks again.
    hold();
    // Held so the question stays in flight, letting the next steps check that Return is refused
    // meanwhile.
    field->clear();
    QTest::keyClicks(field, "  Who sent the invoice?  ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(screen->exchangeViews().size(), 1u);
    // Sending trims the surrounding spaces: "  Who sent the invoice?  " becomes the bubble "Who
    // sent the invoice?".
    EXPECT_EQ(screen->exchangeViews()[0]->bubble()->text(), "Who sent the invoice?");
    EXPECT_EQ(field->toPlainText(), "");
    EXPECT_EQ(field->height(), oneLine);

    // While it is answered, Return and Ctrl+Return send nothing and the typed text stays.
    QTest::keyClicks(field, "And the total?");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(screen->exchangeViews().size(), 1u);
    EXPECT_EQ(field->toPlainText(), "And the total?");

    // Once answered, Ctrl+Return, the button's shortcut, sends it (the button shows its click first).
    release();
    // Send reappears, taking the spinner's place, only once the answer is in, so this waits for
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isVisible(); }, patience));
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->exchangeViews().size() == 2u; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isVisible(); }, patience));
    QTest::keyClicks(field, "A third one");
    // With the second question answered, a plain mouse click on send makes the third exchange at
    // once.
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(screen->exchangeViews().size(), 3u);
}

TEST_F(AskScreenTest, EachNewQuestionIsScrolledIntoViewButNotItsAnswer) {
    addInvoices();
    auto screen = makeScreen(AIAvailability::available(), {700, 420});
    screen->show();
    auto* scroll = find<QScrollArea>(*screen, "askScroll");
    QScrollBar* bar = scroll->verticalScrollBar();
    // True once the screen's scroll animation has stopped after being given a target; an animation
    // never started has no valid end value.
    const auto scrolled = [&] {
        return QTest::qWaitFor([&] {
            const QPropertyAnimation* animation = screen->findChild<QPropertyAnimation*>();
            return animation->state() == QAbstractAnimation::Stopped && animation->endValue().isValid();
        });
    };
    // The newest exchange's bottom edge, as far down the visible area as it is.
    const auto newestBottom = [&] {
        // Positive values beyond the viewport height mean the newest exchange runs below the
        // visible area.
        const ExchangeView* newest = screen->exchangeViews().back();
        return newest->mapTo(scroll->viewport(), QPoint(0, newest->height())).y();
    };
    // Four answered questions on a short 420-pixel screen make the conversation taller than the
    // viewport, so there is room to scroll.
    for (int i = 0; i < 4; ++i) {
        screen->controller().setQuestion(QStringLiteral("Who sent the invoice, number %1?").arg(i));
        screen->controller().ask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controller().asking(); }, patience));
    }
    ASSERT_TRUE(scrolled());
    ASSERT_GT(bar->maximum(), 0);

    hold();
    screen->controller().setQuestion(QStringLiteral("And who paid it?"));
    screen->controller().ask();
    // Without this wait, scrolled() could see the previous, already stopped animation and return
    // before the new scroll begins.
    QTest::qWait(1); // let the scroll start
    ASSERT_TRUE(scrolled());
    // The new question's exchange ends exactly at the viewport's bottom edge.
    EXPECT_EQ(newestBottom(), scroll->viewport()->height());
    const int value = bar->value();

    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controller().asking(); }, patience));
    QApplication::processEvents();
    // The answer arriving must not move the scroll bar; it grows the exchange downward instead.
    EXPECT_EQ(bar->value(), value);
    EXPECT_GT(newestBottom(), scroll->viewport()->height()); // the answer runs on below
}

TEST_F(AskScreenTest, TheConversationStaysWithinItsWidthInTheMiddle) {
    // A width wider and one narrower than the content width, so the column is checked both capped
    // and filling the viewport.
    for (const int width : {1400, 700}) {
        auto screen = makeScreen(AIAvailability::available(), {width, 600});
        screen->show();
        QApplication::processEvents();
        const QWidget* column = find<QWidget>(*screen, "askColumn");
        const QWidget* viewport = find<QScrollArea>(*screen, "askScroll")->viewport();
        const int expected = std::min(AskScreen::contentWidth, viewport->width());
        EXPECT_EQ(column->width(), expected) << width;
        // Centred within one pixel, since halving an odd leftover width rounds down.
        EXPECT_NEAR(column->mapTo(viewport, QPoint()).x(), (viewport->width() - expected) / 2, 1) << width;
    }
}

} // namespace
} // namespace vesperline
