/*
 * Tests AskController, which takes a question from the composer, trims it and checks its length,
 * then has the model plan a search. It searches the store through the fixture's hub and asks the
 * model for an answer with numbered sources, keeping each question and answer as an Exchange. The
 * fixture's plan and answer choose what the fake model replies, hold and release keep a reply
 * back, and events records refreshes and navigation. Deleting moments, erasing the memory and
 * changes in the model's availability are reconciled against the exchanges and the composer's
 * notice.
 */
#include "UI/Ask/AskController.h"

#include "AskFixture.h"

#include "Platform/LanguageModelError.h"
#include "Support/QtPrinters.h"

#include <QSignalSpy>

namespace vesperline {
namespace {

class AskControllerTest : public AskFixture {
  protected:
    void waitForAnswer() {
        // Waits up to the fixture's patience for the controller to leave the asking state, and
        // fails the test if it does not.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->asking(); }, patience));
    }

    // Made afresh with each test's fixture, before any moments are added.
    std::unique_ptr<AskController> controller = makeController();
};

TEST_F(AskControllerTest, AQuestionIsAskedTrimmedAndAnsweredWithItsSources) {
    const std::int64_t mail = add(now - 3600, "Mail", "Inbox", {"Invoice from ACME"});
    const std::int64_t notes = add(now - 7200, "Notes", "Bills", {"invoice paid"});
    QSignalSpy changed(controller.get(), &AskController::exchangeChanged);
    // Keeps the model's reply back until release, so the waiting state can be checked.
    hold();
    controller->setQuestion(QStringLiteral("  Who sent the invoice?\n "));
    EXPECT_TRUE(controller->canSend());
    controller->ask();

    // Accepted at once: the composer is emptied and the question waits for its answer.
    EXPECT_EQ(controller->question(), QString());
    EXPECT_TRUE(controller->asking());
    ASSERT_EQ(controller->exchanges().size(), 1u);
    EXPECT_EQ(controller->exchanges()[0].question, QStringLiteral("Who sent the invoice?"));
    // The answer stays empty while the question waits.
    EXPECT_FALSE(controller->exchanges()[0].answer);

    // A second question meanwhile is ignored, and the composer keeps it.
    controller->setQuestion(QStringLiteral("And the amount?"));
    // Ignored while asking: no second exchange, and the composer keeps its text.
    controller->ask();
    EXPECT_EQ(controller->exchanges().size(), 1u);
    EXPECT_EQ(controller->question(), QStringLiteral("And the amount?"));

    release();
    waitForAnswer();
    const AskController::Exchange& exchange = controller->exchanges()[0];
    EXPECT_EQ(exchange.answer, QStringLiteral("It was ACME [1]."));
    EXPECT_FALSE(exchange.failed);
    ASSERT_EQ(exchange.sources.size(), 2u);
    EXPECT_EQ(exchange.sources[0].frame.id, mail);
    EXPECT_EQ(exchange.sources[1].frame.id, notes);
    // Adding the exchange did not emit exchangeChanged; only the answer's arrival did.
    EXPECT_EQ(changed.count(), 1);
    // The planner was given the trimmed question.
    EXPECT_EQ(plannedQuestions(), std::vector<std::string>{"Who sent the invoice?"});

    // The composer's text is asked next, as a second exchange after the first.
    controller->ask();
    waitForAnswer();
    ASSERT_EQ(controller->exchanges().size(), 2u);
    EXPECT_EQ(controller->exchanges()[1].question, QStringLiteral("And the amount?"));
}

TEST_F(AskControllerTest, AnAnswerDrawnOnDeletedMomentsLosesItsTextAndSources) {
    const std::int64_t mail = add(now - 3600, "Mail", "Inbox", {"Invoice from ACME"});
    const std::int64_t notes = add(now - 7200, "Notes", "Bills", {"invoice paid"});
    add(now - 600, "Ferry", "Timetable", {"ferry at noon"});
    const auto deleteMoment = [&](std::int64_t id) {
        // Deletes synchronously on the write queue, so the moment is gone before the controller is
        // told.
        hub.sync([id](ostrel::MemoryStore& store) { store.deleteFrames({id}); });
    };
    controller->setQuestion(QStringLiteral("Who sent the invoice?"));
    controller->ask();
    waitForAnswer();
    // A plan searching only for the ferry, so the second exchange has that moment as its one
    // source.
    plan = R"({"keywords":["ferry"],"days":0})";
    controller->setQuestion(QStringLiteral("When is the ferry?"));
    controller->ask();
    waitForAnswer();
    ASSERT_EQ(controller->exchanges()[0].sources.size(), 2u);
    ASSERT_EQ(controller->exchanges()[1].sources.size(), 1u);

    QSignalSpy changed(controller.get(), &AskController::exchangeChanged);
    deleteMoment(mail);
    // The controller checks its exchanges against the store and reports the changed one by index,
    // here 0.
    controller->momentsRemoved();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, patience));
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(controller->exchanges()[0].answer, AskController::deletedAnswerText());
    // An exchange that lost any of its sources loses them all, along with its answer.
    EXPECT_TRUE(controller->exchanges()[0].sources.empty()) << "its other source goes with it";
    EXPECT_EQ(controller->exchanges()[1].answer, QStringLiteral("It was ACME [1]."));
    EXPECT_EQ(controller->exchanges()[1].sources.size(), 1u);

    // An answer searched before a deletion that ends while the model writes it is checked on arrival.
    plan = R"({"keywords":["invoice"],"days":0})";
    hold();
    controller->setQuestion(QStringLiteral("Was the invoice paid?"));
    controller->ask();
    // Each of the two earlier questions made a plan request and an answer request, four in all. A
    // sixth request means the third question has been searched and its answer requested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == 6; }, patience)) << "searched";
    deleteMoment(notes);
    controller->momentsRemoved();
    // The answer arrives after the deletion and is checked against the store then.
    release();
    waitForAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->exchanges()[2].sources.empty(); }, patience));
    EXPECT_EQ(controller->exchanges()[2].answer, AskController::deletedAnswerText());
    EXPECT_EQ(controller->exchanges()[1].sources.size(), 1u);
}

TEST_F(AskControllerTest, AnAnswerOnItsWayWhenTheMemoryIsErasedIsDropped) {
    add(now - 3600, "Mail", "Inbox", {"Invoice from ACME"});
    hold();
    controller->setQuestion(QStringLiteral("Who sent the invoice?"));
    controller->ask();
    QSignalSpy cleared(controller.get(), &AskController::conversationCleared);
    QSignalSpy added(controller.get(), &AskController::exchangeChanged);
    // Erasing clears the exchanges at once, including the one still waiting, and emits
    // conversationCleared.
    controller->memoryErased();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(controller->exchanges().empty());
    release();
    // The held answer arrives and is dropped, without exchangeChanged.
    waitForAnswer();
    EXPECT_TRUE(controller->exchanges().empty()) << "its question went with the memory";
    EXPECT_EQ(added.count(), 0);
}

TEST_F(AskControllerTest, OnlyTextBeyondBlanksCanBeSent) {
    const struct {
        const char* question;
        bool canSend; // spaces and tabs alone do not count
    } cases[] = {
        {"", false},     {"   ", false},
        {" \t ", false}, {"\n\n", true}, // the button is enabled, but asking it does nothing
        {" \n\t", true},
    };
    for (const auto& c : cases) {
        controller->setQuestion(QString::fromUtf8(c.question));
        // canSend counts spaces and tabs as blank but not newlines, yet ask trims newlines too and
        // then does nothing.
        EXPECT_EQ(controller->canSend(), c.canSend) << c.question;
        controller->ask();
        EXPECT_TRUE(controller->exchanges().empty()) << c.question;
        EXPECT_FALSE(controller->asking()) << c.question;
        EXPECT_EQ(controller->question(), QString::fromUtf8(c.question));
    }
    // None of these texts reached the model.
    EXPECT_TRUE(model.requests().empty());
}

TEST_F(AskControllerTest, AQuestionLongerThanASearchReadsIsAnsweredWithTheLimitAndKept) {
    QString words;
    for (int i = 0; i < 64; ++i) {
        words += QStringLiteral("invoice ");
    }
    // 64 words plus "paid?" make 65 words, 1001 x's make 1,001 characters, and the repeated text
    // makes 64,000 words: each goes over one limit.
    const std::vector<QString> tooLong = {words + QStringLiteral("paid?"), QString(1001, QLatin1Char('x')),
                                          words.repeated(1000)};
    for (const QString& question : tooLong) {
        controller->setQuestion(question);
        // Refused at once: a failed exchange holding the limit text is added, and the composer
        // keeps the question.
        controller->ask();
        EXPECT_FALSE(controller->asking());
        const AskController::Exchange& exchange = controller->exchanges().back();
        EXPECT_EQ(exchange.question, question.trimmed());
        EXPECT_EQ(exchange.answer,
                  QStringLiteral("That question is too long to search for. Ask it in at most 64 "
                                 "words and 1,000 characters."));
        EXPECT_TRUE(exchange.failed);
        EXPECT_EQ(controller->question(), question) << "kept to be shortened";
    }
    EXPECT_EQ(controller->exchanges().size(), tooLong.size());
    EXPECT_TRUE(model.requests().empty()) << "the model is not asked";

    // As long as a search reads, and followed by white space, it is asked.
    controller->setQuestion(words + QStringLiteral("   \n"));
    controller->ask();
    EXPECT_TRUE(controller->asking());
    waitForAnswer();
    EXPECT_FALSE(controller->exchanges().back().failed);
}

TEST_F(AskControllerTest, WhatCameBackIsShownAsTheAnswerOrTheOneFailureText) {
    add(now - 3600, "Mail", "Inbox", {"Invoice from ACME"});
    const QString failure = QStringLiteral("The model gave no usable reply right now. Try again later.");
    const std::string invoice = R"({"keywords":["invoice"],"days":0})";
    const struct {
        const char* name;
        std::string plan;
        std::string reply; // the answer as the client hands it over, its reasoning taken out
        QString answer;
        bool failed;
        std::size_t sources;
    } cases[] = {
        {"answered", invoice, "It was ACME [1].", QStringLiteral("It was ACME [1]."), false, 1},
        {"nothing found", R"({"keywords":["treasure"],"days":0})", "It was ACME [1].",
         QStringLiteral("I couldn't find anything about that in your memory."), false, 0},
        {"the model fails", "not a plan", "It was ACME [1].", failure, true, 0},
        // Said in the journal's words, with the moments it found.
        {"the model wrote only its reasoning", invoice, "",
         QStringLiteral("The local model's reply came back empty or cut short, so it was not kept."), false,
         1},
    };
    for (const auto& c : cases) {
        // Each case sets the fake model's planning reply and answer before asking.
        plan = c.plan;
        answer = c.reply;
        controller->setQuestion(QStringLiteral("Where did I see it?"));
        controller->ask();
        waitForAnswer();
        const AskController::Exchange& exchange = controller->exchanges().back();
        EXPECT_EQ(exchange.answer, c.answer) << c.name;
        EXPECT_EQ(exchange.failed, c.failed) << c.name;
        EXPECT_EQ(exchange.sources.size(), c.sources) << c.name;
    }

    // A model that went away is found out by the request that fails; from then on a question fails
    // the same way, before any search.
    model.setUnavailability(platform::LanguageModel::Unavailability::notRunning);
    // The first request to fail is what reveals the unavailability; after that,
    // availabilityMessage is set.
    model.setReply([](const platform::LanguageModel::Request&) -> platform::LanguageModel::Reply {
        throw platform::LanguageModelError("connection refused");
    });
    controller->setQuestion(QStringLiteral("Are you there?"));
    controller->ask();
    waitForAnswer();
    EXPECT_EQ(controller->exchanges().back().answer, failure);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ai->availabilityMessage().has_value(); }, patience));
    const std::size_t requests = model.requests().size();
    controller->setQuestion(QStringLiteral("Still there?"));
    // Refused before any search or request: the model's request count is unchanged.
    controller->ask();
    waitForAnswer();
    EXPECT_EQ(controller->exchanges().back().answer, failure);
    EXPECT_TRUE(controller->exchanges().back().failed);
    EXPECT_EQ(model.requests().size(), requests);
}

// A busy model (HTTP 429 or 503) is told as busy, with when to try again where its server said.
TEST_F(AskControllerTest, ABusyModelIsToldAsBusyWithWhenToTryAgain) {
    add(now - 3600, "Mail", "Inbox", {"Invoice from ACME"});
    // One busy reply carries 90 seconds to wait, the other gives no time.
    for (const std::optional<std::chrono::seconds> retryAfter :
         {std::optional(std::chrono::seconds(90)), std::optional<std::chrono::seconds>()}) {
        model.setReply([retryAfter](const platform::LanguageModel::Request&) -> std::string {
            throw platform::LanguageModelBusy(retryAfter);
        });
        controller->setQuestion(QStringLiteral("Where did I see it?"));
        controller->ask();
        waitForAnswer();
        const AskController::Exchange& exchange = controller->exchanges().back();
        EXPECT_EQ(exchange.answer,
                  retryAfter ? "The model is busy right now. Try again in " + format.duration(90) + "."
                             : QStringLiteral("The model is busy right now. Try again in a moment."));
        EXPECT_TRUE(exchange.failed);
    }
}

TEST_F(AskControllerTest, TheNoticeRefreshesTheModelEachTimeItComesOnScreenAndTheComposerTakesTheFocus) {
    // Starts with the model unavailable, so showing the screen shows the notice.
    auto notice = makeController(
        AIAvailability::unavailable(QStringLiteral("The local language model is not running.")));
    QSignalSpy focus(notice.get(), &AskController::composerFocusRequested);
    // Showing the notice asks for a refresh, recorded in events.
    notice->setShown(true);
    EXPECT_EQ(events, std::vector<std::string>{"refresh"});
    // Another reason on the notice already shown asks nothing more.
    notice->setAvailability(AIAvailability::unavailable(
        QStringLiteral("The local language model is still loading. Try again later.")));
    EXPECT_EQ(events.size(), 1u);
    // Coming back to the screen shows the notice again.
    notice->setShown(false);
    notice->setShown(true);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(focus.count(), 0);
    // The model became usable: the composer comes on screen and asks for the focus, each time.
    notice->setAvailability(AIAvailability::available());
    // Becoming available while shown asks for the composer's focus once.
    EXPECT_EQ(focus.count(), 1);
    notice->setShown(false);
    // Each new showing while available asks for focus again, without a refresh.
    notice->setShown(true);
    EXPECT_EQ(focus.count(), 2);
    EXPECT_EQ(events.size(), 2u);
    // Unusable again while shown: the notice comes back, and with it a refresh.
    notice->setAvailability(
        AIAvailability::unavailable(QStringLiteral("The local language model is not available right now.")));
    // Unavailable again while shown: the notice returns and asks for one more refresh.
    EXPECT_EQ(events.size(), 3u);

    // A refresh that answers at once, from inside the call, turns the screen to the composer.
    auto quick = makeController(
        AIAvailability::unavailable(QStringLiteral("Set up a local language model to use this.")));
    QSignalSpy quickFocus(quick.get(), &AskController::composerFocusRequested);
    // The refresh hook makes the model available from inside setShown's own call.
    onRefresh = [&] { quick->setAvailability(AIAvailability::available()); };
    quick->setShown(true);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_TRUE(quick->availability().isAvailable());
    // The controller handles the change made inside its own call: one refresh, then the composer
    // with one focus request.
    EXPECT_EQ(quickFocus.count(), 1);
}

TEST_F(AskControllerTest, ASourceCountsAFindAndOpensTheTimelineAtItsMoment) {
    const std::int64_t mail = add(now - 3600, "Mail", "Inbox", {"Invoice from ACME"});
    // A moment with no app or window title, a day and two hours before now.
    const std::int64_t bare = add(now - 86400 - 7200, std::nullopt, std::nullopt, {"invoice draft"});
    controller->setQuestion(QStringLiteral("Who sent the invoice?"));
    controller->ask();
    waitForAnswer();
    const std::vector<ostrel::SearchHit>& sources = controller->exchanges()[0].sources;
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(controller->sourceTitle(sources[0]), QStringLiteral("Inbox"));
    // App name, a middle dot, a day word and the time; the narrow no-break space before PM comes
    // from the time format.
    EXPECT_EQ(controller->sourceDetail(sources[0]), QStringLiteral("Mail · Today 1:05\u202FPM"));
    // Without an app name the line begins with its separator.
    EXPECT_EQ(controller->sourceDetail(sources[1]), QStringLiteral(" · Yesterday 12:05\u202FPM"));
    EXPECT_EQ(AskController::sourceNumber(0), QStringLiteral("[1]"));
    // Source numbers count from one: index 0 gives [1] and index 2 gives [3].
    EXPECT_EQ(AskController::sourceNumber(2), QStringLiteral("[3]"));

    // Records "find", then opens the timeline at that source's moment; the two calls with indexes
    // out of range add nothing.
    controller->openSource(0, 1);
    controller->openSource(0, 2); // no such source
    controller->openSource(1, 0); // no such exchange
    EXPECT_EQ(events, (std::vector<std::string>{
                          "find", "timeline " + std::to_string(bare) + " at " +
                                      std::to_string(static_cast<std::int64_t>(now - 86400 - 7200))}));
    controller->openSource(0, 0);
    EXPECT_EQ(events.back(), "timeline " + std::to_string(mail) + " at " +
                                 std::to_string(static_cast<std::int64_t>(now - 3600)));
}

TEST_F(AskControllerTest, TheSearchHintNamesTheShortcutEvenWhenItIsOff) {
    EXPECT_EQ(
        controller->searchHint(),
        QStringLiteral("Search still works everywhere: press Shift+Super+Space and type what you remember."));
    QSignalSpy hint(controller.get(), &AskController::searchHintChanged);
    settings.setHotKeyEnabled(false);
    settings.setHotKey({40, HotKeyCombo::command});
    // The two settings changes give one searchHintChanged, and the text follows the new key even
    // with the shortcut off.
    EXPECT_EQ(hint.count(), 1);
    EXPECT_EQ(controller->searchHint(),
              QStringLiteral("Search still works everywhere: press key 40 and type what you remember."));
}

TEST_F(AskControllerTest, AnExampleIsAskedAtOnce) {
    const QStringList examples = AskController::examples();
    ASSERT_EQ(examples.size(), 3);
    EXPECT_EQ(examples[0], QStringLiteral("What was the order number I saw last week?"));
    // Index 2 is the third example; it is asked at once and the composer stays empty.
    controller->askExample(2);
    ASSERT_EQ(controller->exchanges().size(), 1u);
    EXPECT_EQ(controller->exchanges()[0].question, QStringLiteral("What did I work on most this week?"));
    EXPECT_EQ(controller->question(), QString());
    waitForAnswer();
    EXPECT_EQ(plannedQuestions(), std::vector<std::string>{"What did I work on most this week?"});
}

} // namespace
} // namespace vesperline
