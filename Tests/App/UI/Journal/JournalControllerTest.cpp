/*
 * Checks what the journal controller shows and stores as a day's summary, and when it asks the
 * language model for one. Each test seeds activity spans, frames and stored summaries through the
 * fixture's store, builds a controller, shows and loads a day, then reads back the summary text,
 * its source, the summary control and the requests the fake model received. With holdReplies and
 * release, a request can stay pending while a test changes the day, hides the journal or destroys
 * the controller. Those tests show that a reply is stored for the day it was asked for, that
 * requests go one at a time with the day on screen first, and that today is never stored. The last
 * tests cover the stat tiles, shares of active time, opening the timeline at an hour and searching
 * for a project.
 */
#include "UI/Journal/JournalController.h"

#include "AI/ModelReply.h"
#include "JournalFixture.h"
#include "Support/Moment.h"
#include "Support/QtPrinters.h"
#include "Support/SettledReads.h"

namespace vesperline {
namespace {

using Control = JournalController::SummaryControl;

// The fixture supplies the store hub, settings, fake model, clock and helpers such as showAndLoad,
// loadDay and waitUntilDone; nothing is added here.
class JournalControllerTest : public JournalFixture {};

// Both settings values are tried because a stored summary is shown whether or not automatic
// summaries are on; the check after the loop covers both passes at once.
TEST_F(JournalControllerTest, AStoredSummaryIsShownWithoutAskingTheModel) {
    addSpan(yesterday + 9 * 3600, 3600, "Editor");
    storeSummary(yesterday, "A calm day of editing.", "ai");
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "summaries on" : "summaries off");
        settings.setDailySummaryEnabled(enabled);
        // Each pass builds a fresh controller, so only the store carries over between passes.
        auto controller = makeController();
        controller->setDay(yesterday);
        ASSERT_TRUE(showAndLoad(*controller));
        EXPECT_EQ(controller->summary(), "A calm day of editing.");
        EXPECT_EQ(controller->summarySource(), "ai");
        // A summary whose source is "ai" carries the model badge and offers "Rewrite" in place of
        // "Summarize with AI".
        EXPECT_TRUE(controller->showsModelBadge());
        EXPECT_EQ(controller->summarizeTitle(), "Rewrite");
        EXPECT_FALSE(controller->generating());
    }
    EXPECT_TRUE(model.requests().empty());
}

// The length bound is checked on both paths: a reply the controller stores itself for a day
// without a summary, and an oversized text already in the store for another day.
TEST_F(JournalControllerTest, ARunawaySummaryIsStoredAndShownAtASaneLength) {
    // 8 MB from a model without a token bound, and the same stored by an earlier version.
    const std::string runaway(8'000'000, 'w');
    // The expected text is ModelReply::maxCharacters copies of the character followed by the
    // ellipsis character U+2026.
    const QString bounded =
        QString(static_cast<qsizetype>(ModelReply::maxCharacters), QLatin1Char('w')) + QChar(0x2026);
    model.setReplies({runaway});
    // The day before yesterday has an hour of activity and no stored summary, so showing it sends
    // a request; yesterday holds only the stored runaway text and no spans.
    const ostrel::Time written = yesterday - 86400;
    addSpan(written + 9 * 3600, 3600, "Editor");
    storeSummary(yesterday, runaway, "ai");

    auto controller = makeController();
    controller->setDay(written);
    ASSERT_TRUE(showAndLoad(*controller));
    ASSERT_TRUE(waitUntilDone(*controller));
    EXPECT_EQ(controller->summary(), bounded);
    ASSERT_TRUE(storedSummary(written));
    EXPECT_EQ(QString::fromStdString(storedSummary(written)->text), bounded);
    ASSERT_EQ(model.requests().size(), 1u);
    // The request is capped at ModelReply::summaryTokens.
    EXPECT_EQ(model.requests()[0].maxTokens, ModelReply::summaryTokens);

    // Loading yesterday then shows the stored oversized text bounded in the same way, although no
    // span backs that day.
    ASSERT_TRUE(loadDay(*controller, yesterday));
    EXPECT_EQ(controller->summary(), bounded);
}

// With summaries off, summary() is empty while summaryText() still builds the template sentence
// from the spans; the model is not asked and nothing is written.
TEST_F(JournalControllerTest, WithSummariesOffThePlainTextIsDrawnButNotKept) {
    settings.setDailySummaryEnabled(false);
    addSpan(yesterday + 9 * 3600, 3600, "Editor");
    auto controller = makeController();
    controller->setDay(yesterday);
    ASSERT_TRUE(showAndLoad(*controller));
    EXPECT_EQ(controller->summary(), std::nullopt);
    EXPECT_EQ(controller->summarySource(), "template");
    // U+202F, a narrow no-break space, separates the clock time from AM or PM in the formatted
    // text.
    EXPECT_EQ(controller->summaryText(),
              "You were active for 1 hr between 9:00\u202fAM and 10:00\u202fAM. Most "
              "of the time went to Editor (1 hr).");
    EXPECT_FALSE(controller->showsModelBadge());
    EXPECT_EQ(controller->summarizeTitle(), "Summarize with AI");
    EXPECT_FALSE(controller->generating());
    EXPECT_TRUE(model.requests().empty());
}

// 600 seconds is the boundary: a day of exactly ten minutes is not summarized by itself, while 601
// seconds is.
TEST_F(JournalControllerTest, APastDayOfMoreThanTenMinutesIsSummarizedOnceAndStored) {
    const struct {
        double seconds;
        bool summarized;
    } cases[] = {{600, false}, {601, true}};
    model.setReplies({"The model's day."});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Each case gets its own day so their spans do not add up: the 600-second case uses
        // yesterday, the 601-second case the day before.
        const ostrel::Time day = yesterday - (c.summarized ? 86400 : 0);
        addSpan(day + 10 * 3600, c.seconds, "Editor");
        // A frame with a window title is added so the prompt can be checked later for "Editor:
        // Notes.md".
        hub.sync([&](ostrel::MemoryStore& store) {
            store.insertFrame(
                testsupport::Moment(day + 10 * 3600).app("org.example.Editor", "Editor").title("Notes.md"));
        });
        auto controller = makeController();
        controller->setDay(day);
        ASSERT_TRUE(showAndLoad(*controller));
        // The plain text comes first, whether or not the model is asked.
        EXPECT_EQ(controller->summarySource(), "template");
        // Until the reply arrives, summary() equals the template text, so the screen is never left
        // without a summary.
        EXPECT_EQ(controller->summary(), controller->summaryText());
        EXPECT_EQ(controller->generating(), c.summarized);
        // The control shows progress while a request is pending and a button when none was sent.
        EXPECT_EQ(controller->summaryControl(), c.summarized ? Control::progress : Control::button);
        ASSERT_TRUE(waitUntilDone(*controller));
        const std::optional<ostrel::MemoryStore::SavedSummary> stored = storedSummary(day);
        if (c.summarized) {
            EXPECT_EQ(controller->summary(), "The model's day.");
            EXPECT_EQ(controller->summarySource(), "ai");
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->text, "The model's day.");
            EXPECT_EQ(stored->source, "ai");
        } else {
            EXPECT_EQ(controller->summarySource(), "template");
            EXPECT_FALSE(stored);
        }
    }
    // Only the 601-second case reached the model.
    ASSERT_EQ(model.requests().size(), 1u);
    // The model is told the day's facts and its window titles.
    EXPECT_NE(model.requests()[0].prompt.find("Editor: Notes.md"), std::string::npos);

    // Shown again, the stored summary is taken as it is.
    auto again = makeController();
    // A new controller for the day written above reads its stored summary, so the request count
    // stays at one.
    again->setDay(yesterday - 86400);
    ASSERT_TRUE(showAndLoad(*again));
    EXPECT_EQ(again->summary(), "The model's day.");
    EXPECT_FALSE(again->generating());
    EXPECT_EQ(model.requests().size(), 1u);
}

// Today is summarized only through summarize(); the reply is kept by the controller but never
// written to the store.
TEST_F(JournalControllerTest, TodayIsSummarizedOnlyOnRequestAndNeverStored) {
    addSpan(today + 8 * 3600, 3 * 3600, "Editor");
    model.setReplies({"So far today.", "Still today."});
    auto controller = makeController();
    ASSERT_TRUE(showAndLoad(*controller));
    EXPECT_TRUE(controller->showsToday());
    EXPECT_EQ(controller->summarySource(), "template");
    EXPECT_FALSE(controller->generating());

    controller->summarize();
    EXPECT_EQ(controller->summaryControl(), Control::progress);
    controller->summarize(); // ignored while one is being made
    ASSERT_TRUE(waitUntilDone(*controller));
    EXPECT_EQ(controller->summary(), "So far today.");
    EXPECT_EQ(controller->summarySource(), "ai");
    EXPECT_EQ(controller->summarizeTitle(), "Rewrite");
    EXPECT_EQ(model.requests().size(), 1u);
    // Even after a model reply, the store holds nothing for today.
    EXPECT_FALSE(storedSummary(today));

    // Left and come back to, today keeps the model's summary until the day's activity outgrows it.
    const auto leaveAndComeBack = [&] {
        // Hiding and then showing again reloads the day, as when the user leaves the journal and
        // returns.
        controller->setShown(false);
        return showAndLoad(*controller);
    };
    // 300 more seconds of activity leave the kept summary in place; a further 301, 601 in all
    // since it was written, bring back the template.
    addSpan(today + 11 * 3600, 300, "Editor");
    ASSERT_TRUE(leaveAndComeBack());
    EXPECT_EQ(controller->summary(), "So far today.");
    EXPECT_EQ(controller->summarySource(), "ai");
    addSpan(today + 11 * 3600 + 300, 301, "Editor");
    ASSERT_TRUE(leaveAndComeBack());
    EXPECT_EQ(controller->summarySource(), "template");
    EXPECT_FALSE(storedSummary(today));

    // A journal made afresh has today's plain text.
    auto reopened = makeController();
    ASSERT_TRUE(showAndLoad(*reopened));
    EXPECT_EQ(reopened->summarySource(), "template");
}

// makeController(false) builds a controller without the model: no control is offered, and
// summarize() finishes with the template, no request and no stored row.
TEST_F(JournalControllerTest, WithoutTheModelThereIsNoButtonAndAskingGivesThePlainText) {
    addSpan(yesterday + 9 * 3600, 3600, "Editor");
    auto controller = makeController(false);
    controller->setDay(yesterday);
    ASSERT_TRUE(showAndLoad(*controller));
    EXPECT_FALSE(controller->generating()) << "no automatic summary without the model";
    EXPECT_EQ(controller->summaryControl(), Control::none);

    controller->summarize();
    // waitUntilDone returns here even though no request was ever made.
    ASSERT_TRUE(waitUntilDone(*controller));
    EXPECT_EQ(controller->summarySource(), "template");
    EXPECT_FALSE(controller->showsModelBadge());
    EXPECT_FALSE(storedSummary(yesterday));
    EXPECT_TRUE(model.requests().empty());
}

// Yesterday's 300 seconds are under the automatic threshold, so its request comes only from
// summarize(); the reply arrives after the journal moved to the day before.
TEST_F(JournalControllerTest, ASummaryFinishedAfterTheDayChangedIsStoredForItsDayNotShown) {
    addSpan(yesterday + 9 * 3600, 300, "Editor"); // too short to be summarized by itself
    // The 200 seconds on the day before are under the threshold too, so loading that day starts no
    // request of its own.
    addSpan(yesterday - 86400 + 9 * 3600, 200, "Browser");
    holdReplies({"Yesterday's text."});
    auto controller = makeController();
    controller->setDay(yesterday);
    ASSERT_TRUE(showAndLoad(*controller));
    controller->summarize();
    // The wait ensures the request is at the model before the day changes, so the reply is truly
    // late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == 1; }, patience));

    ASSERT_TRUE(loadDay(*controller, yesterday - 86400));
    // The shown text is captured to prove the late reply does not replace it.
    const std::optional<QString> shown = controller->summary();
    EXPECT_FALSE(controller->generating()) << "nothing is being written for the day shown";
    release();
    // The reply is stored for yesterday, the day it was asked for, while the day on screen keeps
    // its template and gets no stored row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSummary(yesterday).has_value(); }, patience))
        << "the model's work is kept";
    EXPECT_EQ(controller->summary(), shown);
    EXPECT_EQ(controller->summarySource(), "template");
    EXPECT_EQ(storedSummary(yesterday)->text, "Yesterday's text.");
    EXPECT_FALSE(storedSummary(yesterday - 86400));
}

// Coming back to a day whose request is still pending attaches to that request again, so the model
// sees only one request in total.
TEST_F(JournalControllerTest, ADayWhoseSummaryIsBeingWrittenIsNotAskedForAgainWhenComeBackTo) {
    addSpan(yesterday + 9 * 3600, 3600, "Editor");
    holdReplies({"Yesterday's text."});
    auto controller = makeController();
    controller->setDay(yesterday);
    ASSERT_TRUE(showAndLoad(*controller));
    // The automatic request for yesterday must reach the model before the journal moves away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == 1; }, patience));

    // Another day has its own button, while the model still writes yesterday's summary.
    ASSERT_TRUE(loadDay(*controller, yesterday - 86400));
    EXPECT_FALSE(controller->generating());
    // The other day offers its own button, since only yesterday's request is pending.
    EXPECT_EQ(controller->summaryControl(), Control::button);
    // The journal left, then yesterday shown again: still being written, not asked for again.
    controller->setShown(false);
    ASSERT_TRUE(showAndLoad(*controller));
    ASSERT_TRUE(loadDay(*controller, yesterday));
    EXPECT_TRUE(controller->generating());
    EXPECT_EQ(controller->summaryControl(), Control::progress);

    release();
    ASSERT_TRUE(waitUntilDone(*controller));
    EXPECT_EQ(controller->summary(), "Yesterday's text.");
    EXPECT_EQ(controller->summarySource(), "ai");
    EXPECT_EQ(model.requests().size(), 1u);
    ASSERT_TRUE(storedSummary(yesterday));
    EXPECT_EQ(storedSummary(yesterday)->text, "Yesterday's text.");
}

// Only one request is outstanding at a time; after the first reply, the day on screen (days[2]) is
// asked before days[1], which was only passed through.
TEST_F(JournalControllerTest, FlippingThroughDaysQueuesTheirSummariesTheDayShownFirst) {
    const ostrel::Time days[] = {yesterday, yesterday - 86400, yesterday - 2 * 86400};
    addSpan(days[0] + 9 * 3600, 3600, "Editor");
    addSpan(days[1] + 9 * 3600, 3600, "Browser");
    addSpan(days[2] + 9 * 3600, 3600, "Mail");
    holdReplies({"First.", "Second.", "Third."});
    auto controller = makeController();
    controller->setDay(days[0]);
    ASSERT_TRUE(showAndLoad(*controller));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == 1; }, patience));
    ASSERT_TRUE(loadDay(*controller, days[1]));
    ASSERT_TRUE(loadDay(*controller, days[2]));
    EXPECT_TRUE(controller->generating());
    // Loading two more days queues their requests behind the held one instead of sending them.
    EXPECT_EQ(model.requests().size(), 1u) << "one request at a time";

    release();
    // The day on screen goes next, ahead of the one flipped past.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == 2; }, patience));
    // The second prompt names "Mail", the app of days[2], which shows the day on screen went next.
    EXPECT_NE(model.requests()[1].prompt.find("Mail"), std::string::npos);
    release(2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return storedSummary(days[0]) && storedSummary(days[1]) && storedSummary(days[2]); },
        patience));
    EXPECT_EQ(storedSummary(days[0])->text, "First.");
    // Replies are handed out in request order, so days[2] gets "Second." and days[1] gets
    // "Third.".
    EXPECT_EQ(storedSummary(days[2])->text, "Second.");
    EXPECT_EQ(storedSummary(days[1])->text, "Third.");
    // The controller still shows days[2] and so displays its reply.
    EXPECT_EQ(controller->summary(), "Second.");
    EXPECT_EQ(model.requests().size(), 3u);
}

// After today's rows are deleted in the store, momentsRemoved() reloads the day, emitting
// logChanged, and drops the kept model summary for good.
TEST_F(JournalControllerTest, DeletedMomentsTakeTodaysKeptSummaryAndReadTheDayAgain) {
    addSpan(today + 8 * 3600, 3600, "Editor");
    model.setReplies({"So far today."});
    auto controller = makeController();
    ASSERT_TRUE(showAndLoad(*controller));
    controller->summarize();
    ASSERT_TRUE(waitUntilDone(*controller));
    ASSERT_EQ(controller->summarySource(), "ai");

    // The range covers the whole of today, 86400 seconds from its start.
    hub.sync([&](ostrel::MemoryStore& store) { store.deleteRange(today, today + 86400); });
    QSignalSpy loaded(controller.get(), &JournalController::logChanged);
    controller->momentsRemoved();
    ASSERT_TRUE(loaded.wait(patience));
    EXPECT_FALSE(controller->hasActivity());
    EXPECT_EQ(controller->summarySource(), "template");
    controller->setShown(false);
    ASSERT_TRUE(showAndLoad(*controller));
    // Even after leaving and coming back, the template is shown, so the kept summary did not
    // survive.
    EXPECT_EQ(controller->summarySource(), "template") << "the kept summary is gone for good";
}

// The user leaves the journal while the model writes: the first summary of a past day, or a
// rewrite of a stored one, is kept all the same.
TEST_F(JournalControllerTest, ASummaryIsStoredWhenItArrivesAfterTheJournalWasLeft) {
    // Three cases: a first summary with the journal hidden, a first summary with the controller
    // destroyed, and a rewrite with the controller destroyed.
    const struct {
        const char* name;
        bool rewrite;
        bool destroyed; // else only hidden
    } cases[] = {
        {"a first summary, the journal hidden", false, false},
        {"a first summary, the journal gone", false, true},
        {"a rewrite, the journal gone", true, true},
    };
    // Each reply text is built from its case name so a check matches only its own reply.
    const auto written = [](const char* name) {
        return std::string("Written by the model for ") + name + ".";
    };
    std::vector<std::string> replies;
    for (const auto& c : cases) {
        replies.push_back(written(c.name));
    }
    // All replies are held up front; each release() lets the next one through in order.
    holdReplies(replies);
    int turn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The days step back one per case: yesterday, then the day before, then two days before.
        const ostrel::Time day = yesterday - 86400 * turn++;
        addSpan(day + 9 * 3600, 3600, "Editor");
        if (c.rewrite) {
            // With a summary already stored no automatic request is sent, so the rewrite case
            // calls summarize() itself.
            storeSummary(day, "Written before.", "ai");
        }
        // The request count before this case is kept so the wait below expects exactly one new
        // request.
        const std::size_t asked = model.requests().size();
        auto controller = makeController();
        controller->setDay(day);
        ASSERT_TRUE(showAndLoad(*controller));
        if (c.rewrite) {
            controller->summarize();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == asked + 1; }, patience));

        // The journal is hidden in every case; the destroyed cases also delete the controller
        // before the reply arrives.
        controller->setShown(false);
        if (c.destroyed) {
            controller.reset();
        }
        release();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<ostrel::MemoryStore::SavedSummary> stored = storedSummary(day);
                return stored && stored->text == written(c.name) && stored->source == "ai";
            },
            patience));
        // A controller that still exists must also leave its generating state.
        if (controller) {
            EXPECT_TRUE(waitUntilDone(*controller));
        }
    }
}

// Today's reply arrives while yesterday's request is pending on screen; it is kept for today and
// shown on coming back, with no third request.
TEST_F(JournalControllerTest, TodaysSummaryFinishedWhileAnotherDayIsShownIsThereOnComingBack) {
    addSpan(today + 9 * 3600, 3600, "Editor");
    addSpan(yesterday + 9 * 3600, 3600, "Editor");
    holdReplies({"Today's text.", "Yesterday's text."});
    auto controller = makeController();
    ASSERT_TRUE(showAndLoad(*controller));
    // This is today's request, held by the model.
    controller->summarize(); // today's, held by the model
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.requests().size() == 1; }, patience));
    // Yesterday's hour of activity starts an automatic request, queued behind today's.
    ASSERT_TRUE(loadDay(*controller, yesterday)); // starts yesterday's, queued behind it
    ASSERT_TRUE(controller->generating());

    // The wait below needs at least one summaryChanged emission and the second request, which
    // together show today's reply was handled.
    QSignalSpy changes(controller.get(), &JournalController::summaryChanged);
    release();
    // Today's answer is kept, not shown, while yesterday's is being made.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return changes.count() > 0 && model.requests().size() == 2; }, patience));
    EXPECT_TRUE(controller->generating());
    EXPECT_EQ(controller->summaryControl(), Control::progress);
    // Yesterday is still on screen with its template while its own request runs.
    EXPECT_EQ(controller->summarySource(), "template");
    release();
    ASSERT_TRUE(waitUntilDone(*controller));
    EXPECT_EQ(controller->summary(), "Yesterday's text.");

    // Back on today, the kept reply is shown without asking the model again.
    ASSERT_TRUE(loadDay(*controller, today));
    EXPECT_EQ(controller->summary(), "Today's text.");
    EXPECT_EQ(controller->summarySource(), "ai");
    EXPECT_EQ(model.requests().size(), 2u);
}

// Dropping the activity table makes the activity read fail; the day still gets an empty log and
// the stored summary is still read.
TEST_F(JournalControllerTest, AFailedActivityReadShowsAnEmptyDay) {
    storeSummary(yesterday, "Kept from before.", "ai");
    hub.sync([](ostrel::MemoryStore& store) { store.db().execute("DROP TABLE activity"); });
    auto controller = makeController();
    controller->setDay(yesterday);
    ASSERT_TRUE(showAndLoad(*controller));
    ASSERT_TRUE(controller->log());
    EXPECT_FALSE(controller->hasActivity());
    EXPECT_EQ(controller->summary(), "Kept from before.");
}

// The previous day stays shown until the next day's load has landed, and a load started while
// hidden is dropped.
TEST_F(JournalControllerTest, TheDayShownKeepsItsContentUntilTheNextHasLoaded) {
    addSpan(yesterday + 9 * 3600, 3600, "Editor");
    settings.setDailySummaryEnabled(false);
    auto controller = makeController();
    EXPECT_FALSE(controller->log()) << "nothing before the first load";
    EXPECT_TRUE(controller->statTiles().empty());
    // A time in the middle of yesterday is taken to the start of that day.
    controller->setDay(yesterday + 15 * 3600);
    EXPECT_DOUBLE_EQ(controller->day(), yesterday);
    ASSERT_TRUE(showAndLoad(*controller));
    ASSERT_TRUE(controller->hasActivity());

    QSignalSpy loads(controller.get(), &JournalController::logChanged);
    controller->setDay(today);
    // Right after setDay, the log still belongs to the previous day.
    EXPECT_DOUBLE_EQ(controller->log()->dayStart, yesterday);
    ASSERT_TRUE(loads.wait(patience));
    EXPECT_DOUBLE_EQ(controller->log()->dayStart, today);
    EXPECT_FALSE(controller->hasActivity());

    // Hidden, a load under way is dropped; shown again, the day loads afresh.
    controller->setDay(yesterday);
    controller->setShown(false);
    // settleReads lets pending reads finish; the load dropped on hiding did not replace today's
    // log.
    testsupport::settleReads(hub);
    EXPECT_DOUBLE_EQ(controller->log()->dayStart, today);
    ASSERT_TRUE(showAndLoad(*controller));
    EXPECT_DOUBLE_EQ(controller->log()->dayStart, yesterday);
}

// Yesterday's tiles: 2 hr + 30 min + 10 min gives 2 hr, 40 min active; the span runs from 9:00 to
// 1:10 PM, the end of the 600-second span at 13:00; Editor leads; the projects Vesperline and
// Design make 2. Today has 300 seconds of Terminal and no project.
TEST_F(JournalControllerTest, TheTilesSayHowTheDayWent) {
    settings.setDailySummaryEnabled(false);
    addSpan(yesterday + 9 * 3600, 2 * 3600, "Editor", "Vesperline");
    addSpan(yesterday + 11.5 * 3600, 1800, "Browser", "Design");
    addSpan(yesterday + 13 * 3600, 600, "Editor", "Vesperline");
    addSpan(today + 10 * 3600, 300, "Terminal");
    using Tile = JournalController::StatTile;
    const struct {
        ostrel::Time day;
        std::vector<Tile> tiles;
    } cases[] = {
        {yesterday,
         {{"Active time", "clock", "2 hr, 40 min", "activeTime"},
          {"Day span", "sunrise", "9:00\u202fAM – 1:10\u202fPM", "daySpan"},
          {"Top app", "star", "Editor", "topApp"},
          {"Projects", "folder", "2", "projects"}}},
        {today,
         {{"Active time", "clock", "5 min", "activeTime"},
          {"Day span", "sunrise", "10:00\u202fAM – 10:05\u202fAM", "daySpan"},
          {"Top app", "star", "Terminal", "topApp"},
          {"Projects", "folder", "0", "projects"}}},
    };
    auto controller = makeController();
    ASSERT_TRUE(showAndLoad(*controller));
    for (const auto& c : cases) {
        // The controller starts on today, so the first case loads yesterday and the second loads
        // today back.
        if (controller->day() != c.day) {
            ASSERT_TRUE(loadDay(*controller, c.day));
        }
        EXPECT_EQ(controller->statTiles(), c.tiles);
    }

    // Shares of the day's active time: nothing, part, all of it.
    EXPECT_DOUBLE_EQ(controller->share(0), 0);
    EXPECT_DOUBLE_EQ(controller->share(150), 0.5);
    EXPECT_DOUBLE_EQ(controller->share(300), 1);
}

// openHour(h) opens the timeline at half past h; hours below 0 or above 23 are held to the first
// or last hour. On the Berlin day with a skipped hour, hour 14 lies 13.5 hours after the day's
// start, while the skipped hour 2 is counted as plain seconds from the start.
TEST_F(JournalControllerTest, AnHourOpensTheTimelineAtItsHalfPast) {
    const Format berlin("en_US", "Europe/Berlin");
    // 2025-03-30 in Berlin: the clocks skip from 02:00 to 03:00, a 23-hour day.
    constexpr ostrel::Time berlinMarch30 = 1743289200;
    const struct {
        const Format& format;
        ostrel::Time day;
        int hour;
        ostrel::Time expected;
    } cases[] = {
        {format, yesterday, 14, yesterday + 14.5 * 3600},
        {format, yesterday, 0, yesterday + 1800},
        {format, yesterday, -1, yesterday + 1800},
        {format, yesterday, 23, yesterday + 23.5 * 3600},
        {format, yesterday, 24, yesterday + 23.5 * 3600},
        // After the change the bars count hours on the clock, and so does the timeline.
        {berlin, berlinMarch30, 14, berlinMarch30 + 13.5 * 3600},
        // A reading the clock skips: as many seconds from the day's start.
        {berlin, berlinMarch30, 2, berlinMarch30 + 2.5 * 3600},
    };
    // One AI service serves every case's controller.
    AIService& service = ai();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        timelineOpenedAt.clear();
        // Each case builds its controller on the stack so it can use its own Format.
        JournalController controller(hub, settings, service, navigation(), c.format, clock);
        controller.setDay(c.day);
        controller.openHour(c.hour);
        // timelineOpenedAt records each time the fixture's navigation was asked to open the
        // timeline.
        EXPECT_EQ(timelineOpenedAt, std::vector{c.expected});
    }
}

// openProject searches for the project name as one quoted phrase, taking out inner double quotes
// so that the second name becomes "Q3 final report" in quotes.
TEST_F(JournalControllerTest, AProjectIsSearchedForAsOnePhrase) {
    auto controller = makeController();
    const struct {
        std::string name;
        QString query;
    } cases[] = {
        {"Design", "\"Design\""},
        {"Q3 \"final\" report", "\"Q3 final report\""}, // an inner quote would end the phrase
    };
    for (const auto& c : cases) {
        // Each case clears the recorded searches so it sees only its own query.
        searches.clear();
        controller->openProject({c.name, c.name, std::nullopt, 60});
        EXPECT_EQ(searches, std::vector{c.query});
    }
}

} // namespace
} // namespace vesperline
