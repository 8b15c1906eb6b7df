/*
 * Checks MomentDetailController against a MomentFixture that provides its services: the fixture
 * stores moments, scripts the answers to picture and term requests, and records the requests,
 * cancellations, deletions and openings the controller makes. Each test builds a controller, gives
 * it terms and a moment, shows it, and then turns the Qt event loop with QTest::qWaitFor until
 * loading ends or an expected state appears, because reads and decodes complete later than the
 * calls that start them. The helper shown() makes those calls in the usual order with a short
 * retry delay, so the retries of a missing picture end well inside one wait.
 */
#include "UI/Moment/MomentDetailController.h"
#include "Support/LogCapture.h"
#include "Support/MomentFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

using namespace vesperline;
using testsupport::Moment;
using Notice = MomentDetailController::Notice;
using Size = FrameImageLoader::Size;

namespace {

// The fixture's fixed clock; moments are stored at offsets from it in seconds, so now - 10 is a
// moment ten seconds old, which the retry cases count as fresh.
constexpr ostrel::Time now = testsupport::MomentFixture::now;

// A plain white frame, 1280×800 by default; the first test checks that the controller hands back
// exactly this size.
QImage screen(int width = 1280, int height = 800) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

class MomentDetailControllerTest : public testing::Test {
  protected:
    // Sets the moment before showing, so the first load is for that moment. The 20 ms default
    // keeps the three-request retry case short, while tests that must see a pending retry pass
    // minutes instead.
    std::unique_ptr<MomentDetailController>
    shown(std::int64_t id, Size size = Size::full,
          std::chrono::milliseconds retryDelay = std::chrono::milliseconds(20)) {
        auto controller = std::make_unique<MomentDetailController>(fixture_.services(retryDelay));
        controller->setMoment(id, size);
        controller->setShown(true);
        return controller;
    }

    // One fixture per test, so the looped cases below pile up stored moments and logs in it; the
    // loop clears only pictureRequests between cases.
    testsupport::MomentFixture fixture_;
};

} // namespace

TEST_F(MomentDetailControllerTest, ShowsTheMomentWithItsPictureAndTheSearchTermsBoxed) {
    const std::int64_t id = fixture_.store(
        Moment(now - 600).app("org.example.editor", "Editor").title("Report.txt").project("Q3"), true);
    fixture_.pictures[id] = {screen()};
    fixture_.termBoxes = {{0.3, 0.7, 0.1, 0.05}};
    MomentDetailController controller(fixture_.services());
    controller.setTerms({"report"});
    controller.setMoment(id, Size::preview);
    controller.setShown(true);
    // The record, picture and boxes are checked only once the controller no longer reports
    // loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.loading(); }));

    ASSERT_TRUE(controller.record());
    EXPECT_EQ(controller.record()->displayTitle(), "Report.txt");
    ASSERT_TRUE(controller.image());
    EXPECT_EQ(controller.image()->size(), QSize(1280, 800));
    EXPECT_EQ(controller.boxes().size(), 1u);
    ASSERT_EQ(fixture_.termRequests.size(), 1u);
    EXPECT_EQ(fixture_.termRequests[0], std::vector<std::string>{"report"});
    // back() is the latest picture request, which must carry the preview size given to setMoment.
    EXPECT_EQ(fixture_.pictureRequests.back(), std::pair(id, Size::preview));

    // The same moment at rest: decoded again at full size, the preview showing until it is there.
    fixture_.picturesAnswer = false;
    controller.setMoment(id, Size::full);
    // Waits for the full-size request itself rather than for loading to end, since the fixture has
    // been told not to answer it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fixture_.pictureRequests.back() == std::pair(id, Size::full); }));
    EXPECT_TRUE(controller.image());
    EXPECT_TRUE(controller.loading()) << "a preview does not stand for the full picture";
    // Another moment: its boxes go as soon as it has been read, while the picture before it stays
    // until the new one comes.
    const std::int64_t next = fixture_.store(Moment(now - 500).app("org.example.editor", "Editor"), true);
    controller.setMoment(next, Size::full);
    // The record switches to the new id before any picture of it comes: boxes are already dropped,
    // the old image is kept, and loading stays true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.record()->id == next; }));
    EXPECT_TRUE(controller.boxes().empty());
    EXPECT_TRUE(controller.image());
    EXPECT_TRUE(controller.loading());
}

// Given a FrameSummary, the controller already knows the frame id, so it can ask for the picture
// while the store's read queue is blocked; the record shows up only after the gate opens.
TEST_F(MomentDetailControllerTest, WithTheMomentsSummaryThePictureIsAskedForBeforeTheMomentIsRead) {
    const std::int64_t id = fixture_.store(Moment(now - 600).title("Report.txt"), true);
    fixture_.pictures[id] = {screen()};
    // Takes the first summary the store lists between now - 700 and now; the only moment stored,
    // at now - 600, falls inside.
    const ostrel::FrameSummary summary = fixture_.hub.readSync(
        [](ostrel::MemoryStore& store) { return store.frames(now - 700, now, 10, false).front(); });
    // The read queue is busy: the moment is read only once the gate opens.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // This read blocks on the shared future, and any read queued after it waits behind it.
    fixture_.hub.readAsync([opened](ostrel::MemoryStore&) { opened.wait(); });
    bool open = false;
    // std::exchange lets set_value run only once; a second set_value on a promise throws
    // std::future_error, and both the explicit call and the scope guard reach here.
    const auto openGate = [&] {
        if (!std::exchange(open, true)) {
            gate.set_value();
        }
    };
    const auto openedAtTheEnd = qScopeGuard(openGate); // a failed check must not leave the queue stuck

    MomentDetailController controller(fixture_.services());
    controller.setMoment(summary, Size::preview);
    controller.setShown(true);
    // Waits on the image, not the record, because the record cannot be read while the gate is
    // closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.image().has_value(); }));
    EXPECT_EQ(controller.imageFrameID(), id);
    EXPECT_FALSE(controller.record()) << "still waiting to be read";
    openGate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.record().has_value(); }));
    EXPECT_EQ(controller.record()->displayTitle(), "Report.txt");
    // Exactly one request overall: the record arriving does not start a second decode.
    EXPECT_EQ(fixture_.pictureRequests, (std::vector{std::pair(id, Size::preview)}))
        << "reading the moment asks for nothing more";
}

// Each case stores a moment, scripts the answers to its picture requests, waits for loading to
// end, then counts requests and checks the picture, the notice and that the record was read.
TEST_F(MomentDetailControllerTest, AMissingPictureGivesANoticeAfterTheRetriesAFreshMomentIsOwed) {
    struct Case {
        const char* name;
        Moment moment;
        bool inSegment;
        // The answers the fixture gives to successive picture requests for this moment.
        std::vector<std::optional<QImage>> answers;
        // 0 when the moment is not in a segment, 1 for a moment 600 s old, and up to 3 while it is
        // at most 30 s old.
        std::size_t requests;
        bool picture;
        Notice notice;
    };
    // The 30 s case marks the edge: at now - 30 all three requests are still made. In the 10 s
    // case, a picture on the second answer stops the retries at 2 requests.
    const std::vector<Case> cases = {
        {"text only, old: the notice at once", Moment(now - 600), false, {}, 0, false, Notice::textOnly},
        {"picture unreadable, old: one request",
         Moment(now - 600),
         true,
         {std::nullopt},
         1,
         false,
         Notice::unreadable},
        {"picture unreadable, 10 s old: three requests",
         Moment(now - 10),
         true,
         {std::nullopt},
         3,
         false,
         Notice::unreadable},
        {"picture there at the second request",
         Moment(now - 10),
         true,
         {std::nullopt, screen()},
         2,
         true,
         Notice::unreadable},
        {"exactly 30 s old still counts as fresh",
         Moment(now - 30),
         true,
         {std::nullopt},
         3,
         false,
         Notice::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture_.pictureRequests.clear();
        // Each case gets a new id, so answers scripted for earlier cases do not reach it.
        const std::int64_t id = fixture_.store(c.moment, c.inSegment);
        fixture_.pictures[id] = c.answers;
        // A new controller per case, destroyed at the end of the iteration.
        const auto controller = shown(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
        EXPECT_EQ(fixture_.pictureRequests.size(), c.requests);
        EXPECT_EQ(controller->image().has_value(), c.picture);
        EXPECT_EQ(controller->notice(), c.notice);
        EXPECT_TRUE(controller->record());
    }
}

TEST_F(MomentDetailControllerTest, AFreshMomentWaitsBeforeItsNoticeAndAnUnknownOneDoesNot) {
    // With retries far apart, a fresh text-only moment keeps loading while an old one, or a moment
    // that does not exist, has its notice at once.
    const std::int64_t fresh = fixture_.store(Moment(now - 5));
    // A 5 s old moment with a ten-minute retry delay: after its record arrives it must keep
    // loading, waiting for a retry that never fires inside the test.
    const auto waiting = shown(fresh, Size::full, std::chrono::minutes(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting->record().has_value(); }));
    // A fixed wait instead of a condition, because the point is that loading has not ended.
    QTest::qWait(50);
    EXPECT_TRUE(waiting->loading());

    // Id 9999 is never stored; even with the same long delay, loading ends at once with
    // Notice::unavailable and neither record nor image.
    const auto missing = shown(9999, Size::full, std::chrono::minutes(10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !missing->loading(); }));
    EXPECT_FALSE(missing->record());
    EXPECT_FALSE(missing->image());
    EXPECT_EQ(missing->notice(), Notice::unavailable);
}

// The text is read only while the panel is open, and again for each moment shown while it stays
// open.
TEST_F(MomentDetailControllerTest, TheTextPanelReadsTheWindowTextOfEachMomentShown) {
    const std::int64_t first =
        fixture_.store(Moment(now - 600).app("org.example.editor").title("Notes").lines({"first line"}));
    const std::int64_t other =
        fixture_.store(Moment(now - 500).app("org.example.mail").title("Inbox").lines({"mail text"}));
    const auto controller = shown(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
    EXPECT_TRUE(controller->text().isEmpty()); // not read while the panel is closed

    controller->toggleText();
    EXPECT_TRUE(controller->showText());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->text() == "first line"; }));
    // The panel stays open for the next moment and reads its text with the load.
    controller->setMoment(other, Size::full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->text() == "mail text"; }));
    controller->toggleText();
    EXPECT_FALSE(controller->showText());
}

// Five moments are stepped through, each waiting for its picture; the fixture keeps one
// cancellation flag per term search the controller starts.
TEST_F(MomentDetailControllerTest, SteppingOverMomentsCancelsTheTermSearchesOfTheOnesLeft) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i) {
        // now - 600 + i gives five moments a second apart.
        ids.push_back(fixture_.store(Moment(now - 600 + i), true));
        fixture_.pictures[ids.back()] = {screen()};
    }
    fixture_.termBoxes = {{0.3, 0.7, 0.1, 0.05}};
    MomentDetailController controller(fixture_.services());
    controller.setTerms({"report"});
    controller.setShown(true);
    // The user goes down the results, each picture shown before the next is chosen.
    for (const std::int64_t id : ids) {
        controller.setMoment(id, Size::full);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.imageFrameID() == id; }));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.loading(); }));
    // One term search per moment shown, so five flags.
    ASSERT_EQ(fixture_.termCancellations.size(), 5u);
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
        // load() reads the flag of the search started for moment i; every moment left behind must
        // have its search cancelled.
        EXPECT_TRUE(fixture_.termCancellations[i]->load()) << "left behind: " << i;
    }
    EXPECT_FALSE(fixture_.termCancellations.back()->load()) << "the moment shown";
    EXPECT_EQ(controller.boxes().size(), 1u);

    // Hidden, or gone, it wants no boxes any more.
    controller.setMoment(ids.front(), Size::full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture_.termCancellations.size() == 6; }));
    controller.setShown(false);
    // Checked with no wait: hiding the controller cancels the current search at once.
    EXPECT_TRUE(fixture_.termCancellations.back()->load());
}

TEST_F(MomentDetailControllerTest, CopyPutsTheWindowTextOnTheClipboardAndConfirmsItForAMoment) {
    const std::int64_t id =
        fixture_.store(Moment(now - 600).app("org.example.editor").title("Notes").lines({"alpha", "beta"}));
    const auto controller = shown(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
    // A known value first, so the check below proves copyText replaced it; the two lines come back
    // joined by "\n".
    QApplication::clipboard()->setText("before");
    controller->copyText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->copied(); }));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha\nbeta");
    // copied() must fall back to false by itself after confirming the copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->copied(); }));
}

TEST_F(MomentDetailControllerTest, ATextThatCannotBeReadLeavesTheClipboardAloneAndClaimsNoCopy) {
    const std::int64_t id =
        fixture_.store(Moment(now - 600).app("org.example.editor").title("Notes").lines({"alpha"}));
    const auto controller = shown(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
    // Dropped synchronously on the store, so the text table is gone before copyText tries to read
    // it.
    fixture_.hub.sync([](ostrel::MemoryStore& memory) { memory.db().execute("DROP TABLE frame_text"); });
    QApplication::clipboard()->setText("the user's own clipboard");

    testsupport::LogCapture log;
    controller->copyText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("Copying the moment's text failed") == 1; }));
    // A short extra wait after the log line, so a late clipboard write or copied flag would still
    // be seen.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "the user's own clipboard");
    EXPECT_FALSE(controller->copied());
}

// Only web and file addresses count: the ftp moment gives no link and opening it adds nothing to
// opened.
TEST_F(MomentDetailControllerTest, WebAndLocalFileAddressesOpenAsLinksAsInTheSearchResults) {
    // The rule of every "Open link": another scheme is no link here either.
    const std::int64_t ftp = fixture_.store(Moment(now - 800).url("ftp://example.com/report.pdf"));
    const auto ftpView = shown(ftp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ftpView->loading(); }));
    EXPECT_EQ(ftpView->link(), std::nullopt);
    ftpView->openLink();
    EXPECT_TRUE(fixture_.opened.empty());

    const std::int64_t file = fixture_.store(Moment(now - 700).url("file:///home/user/report.pdf"));
    const auto fileView = shown(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileView->loading(); }));
    // Not checked here; the file link must be the first entry of opened below.
    fileView->openLink();

    const std::int64_t id = fixture_.store(Moment(now - 600).url("https://example.com/report"));
    const auto controller = shown(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
    controller->openLink();
    // The timeline is told the moment's id and time, apart from the links in opened.
    controller->openInTimeline();
    ASSERT_EQ(fixture_.opened.size(), 2u);
    EXPECT_EQ(fixture_.opened[0].toString().toStdString(), "file:///home/user/report.pdf");
    EXPECT_EQ(fixture_.opened[1].toString().toStdString(), "https://example.com/report");
    ASSERT_EQ(fixture_.timelineOpened.size(), 1u);
    EXPECT_EQ(fixture_.timelineOpened[0], std::pair(id, now - 600));
}

// deleteMoment acts on the id last given to setMoment, not on the record currently shown.
TEST_F(MomentDetailControllerTest, DeletingTakesTheMomentAskedForEvenBeforeItIsShown) {
    const std::int64_t shownFirst = fixture_.store(Moment(now - 600));
    const std::int64_t askedNext = fixture_.store(Moment(now - 500));
    const auto controller = shown(shownFirst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loading(); }));
    int deletions = 0;
    controller->setOnDeleted([&] { ++deletions; });

    controller->setMoment(askedNext, Size::full);
    // Checked straight after setMoment with no wait, so the first moment's record is still the one
    // held.
    ASSERT_EQ(controller->record()->id, shownFirst); // not read yet
    controller->deleteMoment();
    ASSERT_EQ(fixture_.deleted.size(), 1u);
    EXPECT_EQ(fixture_.deleted[0], std::vector<std::int64_t>{askedNext});
    // The callback has already run once when deleteMoment returns.
    EXPECT_EQ(deletions, 1);
}
