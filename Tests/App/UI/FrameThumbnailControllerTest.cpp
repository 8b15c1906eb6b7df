/*
 * Tests FrameThumbnailController, which takes a frame summary, asks an ImageSource for its picture
 * only while shown, and reports loading, image, unreadable or textOnly. ScriptedImages records
 * each request with an open QPromise, so a test can answer it, fail it or leave it pending, in any
 * order. The fixture's ManualClock and 20 ms retry delay let tests check several things: that
 * fresh moments are asked again at most three times, that answers for a replaced moment are
 * dropped, and that hiding drops pending work. Answers reach the controller through future
 * continuations, so tests let the event loop run before checking.
 */
#include "UI/Shared/FrameThumbnailController.h"
#include "Support/ManualClock.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace vesperline;
using Content = FrameThumbnailController::Content;
using namespace std::chrono_literals;

namespace {

// Pictures handed out when the test says so, in any order.
class ScriptedImages {
  public:
    // Request keeps the three arguments the controller passed, plus the promise behind the future
    // handed back.
    struct Request {
        std::string segmentPath;
        std::int64_t index;
        std::int64_t frameID;
        QPromise<std::optional<QImage>> promise;
    };

    FrameThumbnailController::ImageSource source() {
        // The lambda captures this, so the source must not be called after its ScriptedImages is
        // destroyed.
        return [this](const std::string& segmentPath, std::int64_t index, std::int64_t frameID) {
            // Each Request sits behind a unique_ptr, so growing the vector moves only pointers and
            // the promise stays where answer and fail find it.
            auto request = std::make_unique<Request>(Request{segmentPath, index, frameID, {}});
            // start() puts the future in the running state before it is handed out, so the
            // controller sees it pending until answered.
            request->promise.start();
            QFuture<std::optional<QImage>> future = request->promise.future();
            requests.push_back(std::move(request));
            return future;
        };
    }

    // request is the index in the order of asking; vector::at throws on an index that was never
    // asked.
    void answer(std::size_t request, std::optional<QImage> picture) {
        requests.at(request)->promise.addResult(std::move(picture));
        requests.at(request)->promise.finish();
    }
    // The exception takes the place of a result, as a source that throws would.
    void fail(std::size_t request) {
        requests.at(request)->promise.setException(
            std::make_exception_ptr(std::runtime_error("decoder gone")));
        requests.at(request)->promise.finish();
    }

    std::vector<std::unique_ptr<Request>> requests;
};

QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

constexpr ostrel::Time now = 1'750'000'000;

// segmentIndex is id % 60, so moment 42 has index 42; the path names the id, so a request can be
// matched to its moment.
ostrel::FrameSummary moment(std::int64_t id, double ageSeconds) {
    ostrel::FrameSummary frame;
    frame.id = id;
    frame.timestamp = now - ageSeconds;
    frame.imageState = ostrel::ImageState::segment;
    frame.segmentPath = "2025/06/15/segment-" + std::to_string(id) + ".mp4";
    frame.segmentIndex = id % 60;
    return frame;
}

class FrameThumbnailControllerTest : public ::testing::Test {
  protected:
    ScriptedImages images;
    testsupport::ManualClock clock{now};
    // Members are initialised in declaration order, so images and clock exist before the
    // controller takes its source and clock, and are destroyed after it.
    FrameThumbnailController controller{images.source(), clock, 20ms};

    // Settles the answers already given (their continuations hop to the main thread).
    void settle() { QTest::qWait(5); }
    bool waitForRequests(std::size_t count) {
        // Retries come only after the retry delay, so this polls for up to 2000 ms rather than
        // checking at once.
        return QTest::qWaitFor([&] { return images.requests.size() >= count; }, 2000);
    }
};

} // namespace

TEST_F(FrameThumbnailControllerTest, ATextOnlyMomentShowsItsGlyphAndAsksNothing) {
    ostrel::FrameSummary frame;
    frame.id = 7;
    frame.timestamp = now - 2;
    frame.imageState = ostrel::ImageState::none;
    controller.setFrame(frame);
    controller.setShown(true);
    EXPECT_EQ(controller.content(), Content::textOnly);
    // A text-only moment counts as failed, yet its content is textOnly, not unreadable.
    EXPECT_TRUE(controller.failed());
    EXPECT_TRUE(images.requests.empty());
}

TEST_F(FrameThumbnailControllerTest, AMomentWithoutSegmentFailsAtOnce) {
    ostrel::FrameSummary frame = moment(8, 2);
    // Without a segment index there is nothing to ask for, so the moment is unreadable at once.
    frame.segmentIndex.reset();
    controller.setFrame(frame);
    controller.setShown(true);
    EXPECT_EQ(controller.content(), Content::unreadable);
    EXPECT_TRUE(images.requests.empty());
}

TEST_F(FrameThumbnailControllerTest, NothingIsAskedUntilShownAndTheRequestNamesTheMoment) {
    controller.setFrame(moment(42, 120));
    EXPECT_TRUE(images.requests.empty());
    EXPECT_EQ(controller.content(), Content::loading);
    controller.setShown(true);
    ASSERT_EQ(images.requests.size(), 1u);
    EXPECT_EQ(images.requests[0]->segmentPath, "2025/06/15/segment-42.mp4");
    EXPECT_EQ(images.requests[0]->index, 42);
    EXPECT_EQ(images.requests[0]->frameID, 42);
}

// Moments under 30 s old are asked again. The case aged 28 s gets its second answer with the clock
// at now + 2.2, which makes it 30.2 s old, so no third request follows.
TEST_F(FrameThumbnailControllerTest, FreshMomentsAreAskedAgainAtMostThreeTimes) {
    struct Case {
        const char* name;
        double age;                // seconds, when first shown
        std::vector<bool> answers; // whether each request brings a picture
        std::size_t requests;      // made in all
        Content shown;             // at the end
    };
    const Case cases[] = {
        {"old and unreadable: one request", 120, {false}, 1, Content::unreadable},
        {"old and readable", 120, {true}, 1, Content::image},
        {"fresh, never readable: three requests", 5, {false, false, false}, 3, Content::unreadable},
        {"fresh, readable on the second request", 5, {false, true}, 2, Content::image},
        {"fresh, readable on the third request", 5, {false, false, true}, 3, Content::image},
        {"turns 30 s old while retrying", 28, {false, false}, 2, Content::unreadable},
    };
    std::int64_t id = 100;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The requests and the clock are reset, and the controller is hidden so the previous
        // case's work is dropped; a new id keeps the frame from counting as the same moment.
        images.requests.clear();
        clock.setNow(now);
        controller.setShown(false);
        controller.setFrame(moment(++id, testCase.age));
        controller.setShown(true);
        for (std::size_t i = 0; i < testCase.answers.size(); ++i) {
            ASSERT_TRUE(waitForRequests(i + 1));
            // The count must be exactly i + 1: nothing may be asked again before the last answer.
            ASSERT_EQ(images.requests.size(), i + 1) << "asked again before the last answer";
            EXPECT_EQ(controller.content(), Content::loading);
            // Each answer comes a retry delay after the one before.
            clock.setNow(now + 2.2 * double(i));
            images.answer(i, testCase.answers[i] ? std::optional(picture(4, 3)) : std::nullopt);
        }
        settle();
        // 60 ms is three times the 20 ms retry delay, so a retry that was going to come would have
        // come.
        QTest::qWait(60); // longer than the retry delay: no further request may come
        EXPECT_EQ(images.requests.size(), testCase.requests);
        EXPECT_EQ(controller.content(), testCase.shown);
        for (const auto& request : images.requests) {
            EXPECT_EQ(request->frameID, id);
        }
    }
}

TEST_F(FrameThumbnailControllerTest, ALateAnswerForThePreviousMomentIsDropped) {
    // Shown first, so each setFrame asks at once.
    controller.setShown(true);
    controller.setFrame(moment(1, 120));
    ASSERT_EQ(images.requests.size(), 1u);
    QSignalSpy changes(&controller, &FrameThumbnailController::changed);
    controller.setFrame(moment(2, 120));
    EXPECT_EQ(controller.content(), Content::loading);
    ASSERT_EQ(images.requests.size(), 2u);
    EXPECT_EQ(images.requests[1]->frameID, 2);

    // This answer belongs to moment 1, which moment 2 has replaced, so it must be ignored.
    images.answer(0, picture(10, 10)); // the first moment's picture, too late
    settle();
    EXPECT_FALSE(controller.image());
    EXPECT_EQ(controller.content(), Content::loading);

    images.answer(1, picture(20, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.image().has_value(); }, 2000));
    EXPECT_EQ(controller.image()->size(), QSize(20, 10));
    EXPECT_EQ(controller.frame()->id, 2);
    // At least two changes are expected: the switch to moment 2 and its picture arriving.
    EXPECT_GE(changes.count(), 2);
}

TEST_F(FrameThumbnailControllerTest, AFailedAnswerForThePreviousMomentNeitherFailsNorRetriesTheNewOne) {
    controller.setShown(true);
    // Moment 1 is 5 s old, so a failure would have started a retry; moment 2 is 120 s old.
    controller.setFrame(moment(1, 5));
    controller.setFrame(moment(2, 120));
    images.answer(0, std::nullopt);
    settle();
    EXPECT_FALSE(controller.failed());
    QTest::qWait(60);
    // Two requests in all: nothing was retried for either moment.
    EXPECT_EQ(images.requests.size(), 2u);
}

TEST_F(FrameThumbnailControllerTest, AnotherMomentDuringTheRetryWaitCancelsTheRetry) {
    controller.setShown(true);
    controller.setFrame(moment(1, 5));
    // The fresh moment's empty answer starts the retry wait; setFrame during that wait must cancel
    // it.
    images.answer(0, std::nullopt);
    settle();
    controller.setFrame(moment(2, 120));
    QTest::qWait(60);
    ASSERT_EQ(images.requests.size(), 2u);
    EXPECT_EQ(images.requests[1]->frameID, 2);
}

TEST_F(FrameThumbnailControllerTest, AnotherMomentClearsTheOldPictureAtOnce) {
    controller.setShown(true);
    controller.setFrame(moment(1, 120));
    images.answer(0, picture(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.image().has_value(); }, 2000));
    controller.setFrame(moment(2, 120));
    EXPECT_FALSE(controller.image());
    EXPECT_EQ(controller.content(), Content::loading);
    // The same moment again keeps its state and asks nothing.
    controller.setFrame(moment(2, 120));
    EXPECT_EQ(images.requests.size(), 2u);
}

TEST_F(FrameThumbnailControllerTest, HidingDropsTheWorkAndShowingAgainAsksAfresh) {
    controller.setFrame(moment(1, 120));
    controller.setShown(true);
    // Hidden right after asking, so the answer arrives while hidden and is thrown away.
    controller.setShown(false);
    images.answer(0, picture(10, 10));
    settle();
    EXPECT_FALSE(controller.image());
    controller.setShown(true);
    ASSERT_EQ(images.requests.size(), 2u);
    images.answer(1, picture(12, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.image().has_value(); }, 2000));
    EXPECT_EQ(controller.image()->size(), QSize(12, 10));
    // Once there, the picture stays through hiding and showing.
    controller.setShown(false);
    controller.setShown(true);
    EXPECT_EQ(images.requests.size(), 2u);
    EXPECT_EQ(controller.content(), Content::image);
}

TEST_F(FrameThumbnailControllerTest, ASourceThatThrowsCountsAsAnUnreadablePicture) {
    controller.setShown(true);
    controller.setFrame(moment(1, 120));
    // A source that throws ends the same way as an empty answer: unreadable.
    images.fail(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.failed(); }, 2000));
    EXPECT_EQ(controller.content(), Content::unreadable);
}
