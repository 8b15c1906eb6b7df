/*
 * Tests how the recorder runs display streams on the fixture's fakes: the size and frame interval
 * it asks for, the filters that leave out its own process and excluded applications, the back-off
 * after failed starts, the pause after a user stop, the poll while permission is missing, and how
 * requests arriving while a task is blocked fold into one more task. Nothing retries or polls on
 * its own: each test fires the manual timers and waits with eventually, which also drains the
 * recorder queue and the main-thread events.
 */
#include "RecorderFixture.h"

#include <future>

namespace vesperline::testing {
namespace {

using Block = Recorder::Block;
using platform::DisplayStreamError;
using Kind = platform::DisplayStreamError::Kind;

class RecorderStreamsTest : public RecorderFixture {};

TEST(RecorderStreamConfiguration, SizesAreCappedAtTheWidestStreamAndEven) {
    struct Case {
        double width, height, scale;
        int expectedWidth, expectedHeight;
    };
    // Sizes are points times scale, capped at 3840 wide with the height scaled alike, then made
    // even: 1512 x 982 at scale 2 gives 3024 x 1964, 5120 x 2880 becomes 3840 x 2160, 7680 x 1080
    // becomes 3840 x 540, and 1365 or 1601 drop to 1364 or 1600.
    const Case cases[] = {
        {5120, 2880, 1, 3840, 2160}, {1512, 982, 2, 3024, 1964},  {1365, 768, 1, 1364, 768},
        {1920, 1080, 1, 1920, 1080}, {3840, 1601, 1, 3840, 1600}, {7680, 1080, 1, 3840, 540},
    };
    for (const Case& c : cases) {
        // The last argument is the frame interval, expected back unchanged as
        // minimumFrameInterval.
        const auto configuration = Recorder::streamConfiguration(c.width, c.height, c.scale, 2.0);
        EXPECT_EQ(configuration.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(configuration.height, c.expectedHeight) << c.width << "x" << c.height;
        EXPECT_EQ(configuration.minimumFrameInterval, 2.0);
    }
}

TEST_F(RecorderStreamsTest, StreamsLeaveOutOurOwnWindowsAndTheExcludedApplications) {
    startRecording();
    const auto stream = capture.runningStreams()[0];
    // ownPid is the fixture's 4242, handed to the recorder in its services.
    EXPECT_EQ(stream->state().filter.excludedProcesses, std::set<std::int32_t>{ownPid});
    EXPECT_EQ(stream->state().filter.excludedApplications, RecorderConfig::defaultExcludedApps());
    EXPECT_EQ(stream->state().configuration, (platform::DisplayStreamConfiguration{1920, 1080, 1.0}));

    RecorderConfig config;
    config.excludedApps.insert("org.example.Vault");
    // Adding an excluded id must update the running stream's filter in place: one filter update,
    // and still one stream at the end.
    recorder->applyConfig(config);
    ASSERT_TRUE(eventually([&] { return stream->state().filterUpdates.size() == 1; }));
    EXPECT_TRUE(stream->state().filter.excludedApplications.count("org.example.Vault"));

    // Of these three launches only pid 3 carries the excluded id, in its extra ids, so the update
    // count goes from 1 to exactly 2.
    recorder->appLaunched({1, "org.example.Editor", "Editor"});
    recorder->appLaunched({2, std::nullopt, "Nameless"});
    // Excluded under the id its window gives, as older settings stored it, not its desktop file's.
    recorder->appLaunched({3, "vault", "Vault", {"org.example.Vault"}});
    ASSERT_TRUE(eventually([&] { return stream->state().filterUpdates.size() == 2; }))
        << "only an excluded application's launch refreshes the filters";
    EXPECT_EQ(capture.streams().size(), 1u);
}

TEST_F(RecorderStreamsTest, FailuresRetryAfterThreeSixAndTwelveSecondsUntilAStartSucceeds) {
    // Each failed start schedules a one-shot timer (interval 0), which retryDelays collects;
    // firing it with fire(0) makes the next attempt, so the fourth attempt is the first to
    // succeed.
    capture.failNextStarts({DisplayStreamError(Kind::failed, "one"), DisplayStreamError(Kind::failed, "two"),
                            DisplayStreamError(Kind::failed, "three")});
    recorder->setBlock(Block::stopped, false);
    ASSERT_TRUE(eventually([&] { return retryDelays().size() == 1; }));
    ASSERT_TRUE(timers.fire(0));
    ASSERT_TRUE(eventually([&] { return retryDelays().size() == 2; }));
    ASSERT_TRUE(timers.fire(0));
    ASSERT_TRUE(eventually([&] { return retryDelays().size() == 3; }));
    ASSERT_TRUE(timers.fire(0));
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; }));
    EXPECT_EQ(retryDelays(), (std::vector<double>{3, 6, 12}));
    EXPECT_EQ(statuses, std::vector{RecorderStatus::recording(false)}) << "failures do not change the status";

    // The good start reset the back-off: the next failure retries after 3 s again.
    capture.runningStreams()[0]->stopBySystem(DisplayStreamError(Kind::displayChanged, "monitor gone"));
    // A system stop after the good start schedules a fourth one-shot retry, whose delay shows
    // whether the back-off was reset.
    ASSERT_TRUE(eventually([&] { return retryDelays().size() == 4; }));
    EXPECT_EQ(retryDelays().back(), 3);
}

TEST_F(RecorderStreamsTest, AUserStopPausesWithoutRetrying) {
    startRecording();
    // A user stop is reported through userStopped and the paused status, with no retry timer and
    // the tick timer gone.
    capture.runningStreams()[0]->stopBySystem(DisplayStreamError(Kind::userStopped, "stopped by the user"));
    ASSERT_TRUE(eventually([&] { return userStops == 1; }));
    EXPECT_EQ(statuses.back(), RecorderStatus::paused());
    EXPECT_TRUE(retryDelays().empty());
    EXPECT_TRUE(timers.live(tickInterval).empty()) << "recording stopped";
}

TEST_F(RecorderStreamsTest, WithoutPermissionItPollsEveryThreeSecondsAndResumesWhenGranted) {
    capture.setPermission(false);
    // A permission error makes the recorder poll on a repeating 3-second timer rather than
    // scheduling the doubling one-shot retries.
    capture.setContentError(DisplayStreamError(Kind::permissionDenied, "no X display"));
    recorder->setBlock(Block::stopped, false);
    ASSERT_TRUE(eventually(
        [&] { return !statuses.empty() && statuses.back() == RecorderStatus::needsPermission(); }));
    ASSERT_EQ(timers.live(3).size(), 1u);
    EXPECT_EQ(timers.live(3)[0].delay, 3);
    EXPECT_TRUE(retryDelays().empty());

    ASSERT_TRUE(timers.fire(3));
    drain();
    EXPECT_EQ(statuses.back(), RecorderStatus::needsPermission()) << "still none";

    capture.setPermission(true);
    capture.setContentError(std::nullopt);
    // With permission back, the next poll starts the stream, reports recording and removes the
    // poll timer.
    ASSERT_TRUE(timers.fire(3));
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; }));
    EXPECT_EQ(statuses.back(), RecorderStatus::recording(false));
    EXPECT_TRUE(timers.live(3).empty()) << "the poll ends";
}

TEST_F(RecorderStreamsTest, ALostConnectionWithoutADisplayToReadBecomesAPermissionWait) {
    startRecording();
    capture.setPermission(false);
    // A lost connection while permission is missing is handled like the permission case:
    // needsPermission, no retry.
    capture.runningStreams()[0]->stopBySystem(
        DisplayStreamError(Kind::connectionLost, "the X server went away"));
    ASSERT_TRUE(eventually([&] { return statuses.back() == RecorderStatus::needsPermission(); }));
    EXPECT_TRUE(retryDelays().empty());
}

TEST_F(RecorderStreamsTest, RequestsWhileATaskRunsAreFoldedIntoOneFurtherReconciliation) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    startRecording();
    // Content reads now block on the recorder queue until release is set, holding the task that
    // reads them.
    capture.setOnContent([released] { released.wait(); });
    RecorderConfig config;
    config.allDisplays = true;
    recorder->applyConfig(config); // a task starts and waits inside
    // The second read is the applyConfig task; startRecording made the first.
    ASSERT_TRUE(eventually([&] { return capture.contentReads() == 2; }));
    recorder->appLaunched({4, "org.keepassxc.KeePassXC", "KeePassXC"}); // refresh filters, deferred
    recorder->displaysChanged();                                        // restart, deferred
    drain();
    capture.setOnContent({});
    release.set_value();
    // The held task starts display 2; the one further reconciliation restarts both displays.
    ASSERT_TRUE(
        eventually([&] { return capture.streams().size() == 4 && capture.runningStreams().size() == 2; }));
    drain();
    // The two requests made while the task was held produced a single third content read, not one
    // each.
    EXPECT_EQ(capture.contentReads(), 3) << "exactly one further task";
}

TEST_F(RecorderStreamsTest, AStreamStartedWhileThePolicyChangedTakesTheNewInterval) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The first start's task blocks in its content read, so the power change below arrives while
    // it runs.
    capture.setOnContent([released] { released.wait(); });
    recorder->setBlock(Block::stopped, false); // the first task waits inside
    ASSERT_TRUE(eventually([&] { return capture.contentReads() == 1; }));
    recorder->updatePower(ostrel::PowerSnapshot{true, 0.8, false, 0}); // on battery: one sample per 2 s
    drain();
    capture.setOnContent({});
    release.set_value();
    // Either the held task or a restart after it may produce the running stream; the test only
    // asks that it carries the 2-second interval of the battery policy.
    ASSERT_TRUE(eventually([&] {
        const auto running = capture.runningStreams();
        return running.size() == 1 && running[0]->state().configuration.minimumFrameInterval == 2.0;
    }));
}

} // namespace
} // namespace vesperline::testing
