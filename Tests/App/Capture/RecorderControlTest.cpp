/*
 * Tests for the recorder's control logic, built on RecorderFixture. Each test drives the recorder
 * through startRecording, setBlock, updatePower or applyConfig. It then checks the fixture's
 * recorded statuses and policies, the fake timers' schedules and the fake capture streams.
 * Assertions follow drain() or eventually(), because the recorder's effects arrive asynchronously.
 */
#include "RecorderFixture.h"

#include "Rules/PolicyEngine.h"

namespace vesperline::testing {
namespace {

using Block = Recorder::Block;
using ostrel::PowerSnapshot;

class RecorderControlTest : public RecorderFixture {};

// A fresh recorder posts no status and schedules no tick. startRecording then posts one recording
// status and one tick timer with a 0.5 delay and 0.3 leeway.
TEST_F(RecorderControlTest, AFreshRecorderPublishesNothingUntilItsFirstBlockChange) {
    drain();
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(timers.schedules().empty()) << "no tick before recording";
    startRecording();
    EXPECT_EQ(statuses, std::vector{RecorderStatus::recording(false)});
    EXPECT_EQ(timers.live(tickInterval).size(), 1u);
    EXPECT_EQ(timers.live(tickInterval)[0].delay, 0.5);
    EXPECT_EQ(timers.live(tickInterval)[0].leeway, 0.3);
}

TEST_F(RecorderControlTest, TheStrongestBlockNamesTheStatus) {
    struct Case {
        std::vector<Block> blocks;
        RecorderStatus status;
    };
    // Each case sets several blocks, and only the highest-ranked one decides the status. For
    // example, permission plus paused yields needsPermission, and screensaver plus asleep yields
    // locked.
    const Case cases[] = {
        {{Block::stopped, Block::permission}, RecorderStatus::stopped()},
        {{Block::permission, Block::paused}, RecorderStatus::needsPermission()},
        {{Block::paused, Block::locked}, RecorderStatus::paused()},
        {{Block::screensaver, Block::asleep}, RecorderStatus::locked()},
        {{Block::sessionInactive}, RecorderStatus::locked()},
        {{Block::displayAsleep}, RecorderStatus::asleep()},
    };
    for (const Case& c : cases) {
        // Rebuilding the fixture per case stops blocks from carrying over between cases. Clearing
        // statuses leaves only this case's posts.
        TearDown();
        statuses.clear();
        SetUp();
        for (Block block : c.blocks) {
            recorder->setBlock(block, true);
        }
        // Unless the case itself includes stopped, the stopped block is lifted so the remaining
        // blocks decide the status. A recorder fresh from SetUp counts as stopped here.
        if (std::find(c.blocks.begin(), c.blocks.end(), Block::stopped) == c.blocks.end()) {
            recorder->setBlock(Block::stopped, false);
        }
        drain();
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), c.status) << statuses.size();
        EXPECT_TRUE(capture.runningStreams().empty()) << "blocked: no stream";
    }
}

// Setting a block to a value it already has posts nothing. Two sets and two clears produce exactly
// one locked status and one return to recording.
TEST_F(RecorderControlTest, ABlockInAndOutPostsOneStatusEach) {
    startRecording();
    recorder->setBlock(Block::locked, true);
    recorder->setBlock(Block::locked, true);
    recorder->setBlock(Block::locked, false);
    recorder->setBlock(Block::locked, false);
    drain();
    EXPECT_EQ(statuses, (std::vector{RecorderStatus::recording(false), RecorderStatus::locked(),
                                     RecorderStatus::recording(false)}));
    EXPECT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; })) << "streaming again";
}

// The first snapshot field stays false, whereas the battery test sets it true. The policy is
// unchanged, so no policy is posted and the single tick schedule is kept.
TEST_F(RecorderControlTest, APowerChangeThatKeepsThePolicyChangesNothing) {
    startRecording();
    recorder->updatePower(PowerSnapshot{false, 0.8, false, 0});
    drain();
    EXPECT_TRUE(policies.empty());
    EXPECT_EQ(timers.schedules().size(), 1u);
}

TEST_F(RecorderControlTest, OnBatteryTheRunningStreamSlowsDownWithoutAnyRestart) {
    startRecording();
    recorder->updatePower(PowerSnapshot{true, 0.8, false, 0});
    // The battery policy reaches the existing stream as a configuration update rather than as a
    // new stream. Only minimumFrameInterval moves, to 2.0.
    ASSERT_TRUE(eventually([&] { return !capture.streams()[0]->state().configurationUpdates.empty(); }));
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0].reason, ostrel::CapturePolicy::Reason::battery);
    EXPECT_EQ(capture.streams()[0]->state().configurationUpdates.back().minimumFrameInterval, 2.0);
    EXPECT_EQ(capture.streams()[0]->state().configurationUpdates.back().width, 1920)
        << "only the interval changes";
    EXPECT_EQ(capture.streams().size(), 1u);
    EXPECT_EQ(timers.schedules().size(), 1u) << "the tick timer stays";
    EXPECT_EQ(statuses.size(), 1u);
}

// Text-only mode stops every stream and swaps the tick interval for textOnlyTickInterval. The
// status becomes recording(true). A default config restores one stream and the normal tick.
TEST_F(RecorderControlTest, TextOnlyCaptureStopsStreamsAndTicksEveryTwoSeconds) {
    startRecording();
    RecorderConfig config;
    config.textOnly = true;
    recorder->applyConfig(config);
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().empty(); }));
    EXPECT_EQ(statuses.back(), RecorderStatus::recording(true));
    EXPECT_TRUE(timers.live(tickInterval).empty());
    EXPECT_EQ(timers.live(textOnlyTickInterval).size(), 1u);

    recorder->applyConfig(RecorderConfig{});
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; })) << "images again";
    EXPECT_EQ(statuses.back(), RecorderStatus::recording(false));
    EXPECT_EQ(timers.live(tickInterval).size(), 1u);
}

// Changing only image quality restarts no stream, reschedules no timer and posts no policy.
TEST_F(RecorderControlTest, ANewImageQualityLeavesStreamsAndTimerAlone) {
    startRecording();
    RecorderConfig config;
    config.imageQuality = ImageQuality::sharp;
    recorder->applyConfig(config);
    drain();
    EXPECT_EQ(capture.streams().size(), 1u);
    EXPECT_EQ(timers.schedules().size(), 1u);
    EXPECT_TRUE(policies.empty());
}

// With allDisplays, a second stream for rightDisplay starts with configuration {1280, 1024, 1.0}.
// Going back to the default config leaves only the mainDisplay stream.
TEST_F(RecorderControlTest, AllDisplaysOrOnlyTheActiveOne) {
    startRecording();
    EXPECT_EQ(capture.runningStreams()[0]->displayID, mainDisplay);
    RecorderConfig config;
    config.allDisplays = true;
    recorder->applyConfig(config);
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 2; }));
    EXPECT_EQ(capture.runningStreams()[1]->displayID, rightDisplay);
    EXPECT_EQ(capture.runningStreams()[1]->state().configuration,
              (platform::DisplayStreamConfiguration{1280, 1024, 1.0}));
    recorder->applyConfig(RecorderConfig{});
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; }));
    EXPECT_EQ(capture.runningStreams()[0]->displayID, mainDisplay);
}

} // namespace
} // namespace vesperline::testing
