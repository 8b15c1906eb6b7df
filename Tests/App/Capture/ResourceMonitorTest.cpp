/*
 * Tests the resource monitor, which takes a baseline sample of the process's CPU seconds and
 * energy on start and then adds what was spent between good samples to the store's daily totals,
 * on a minute timer or on finalSample. The fake resources hand out whatever setNext gave them,
 * writes go to a real store in a temporary folder, and updates counts the onUpdate calls that
 * follow a write. The manual clock is fixed at one moment, so the day key and the next midnight
 * are known.
 */
#include "Capture/ResourceMonitor.h"
#include "Platform/Fake/FakePowerSource.h"
#include "Platform/Fake/FakeProcessResources.h"
#include "Runtime/MainThread.h"
#include "Store/StoreHub.h"
#include "Support/ManualClock.h"
#include "Support/ManualTimers.h"
#include "Support/TemporaryDirectory.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using platform::ResourceSample;

// 2025-03-01 14:05:09 in Istanbul, where the tests run.
constexpr ostrel::Time fixedMoment = 1740827109;

class ResourceMonitorTest : public ::testing::Test {
  protected:
    ResourceMonitorTest() {
        // Set before the monitor is built; batteryWh is expected to report this capacity.
        power.capacityWattHours = 52.6;
        monitor = std::make_unique<ResourceMonitor>(hub, resources, power, clock, timers);
        monitor->onUpdate = [this] { ++updates; };
    }

    // Today's totals, or none when no row was written.
    std::optional<ostrel::DayStats> today() {
        // The stats range runs from this day to the same day, so at most the one row for the fixed
        // moment is expected.
        const std::string day = ostrel::MemoryStore::dayKey(fixedMoment);
        const auto rows = hub.readSync([&](ostrel::MemoryStore& store) { return store.stats(day, day); });
        return rows.empty() ? std::nullopt : std::optional(rows.front());
    }
    // Waits for the main-thread posts made so far.
    void settle() {
        bool drained = false;
        // The flag is set by a post made after the ones being waited for, so seeing it set means
        // those earlier posts have run.
        MainThread::post([&] { drained = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }));
    }
    void startWith(std::optional<ResourceSample> baseline) {
        // The baseline may be none, to stand for a sample that failed.
        resources.setNext(baseline);
        monitor->start();
        // The baseline is taken on the monitor's queue; a final sample queues behind it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return resources.samples() == 1; }));
    }

    testsupport::DataFolder data;
    testsupport::ManualClock clock{fixedMoment};
    testsupport::ManualTimers timers;
    StoreHub hub{data.path(), clock};
    platform::FakeProcessResources resources;
    platform::FakePowerSource power;
    std::unique_ptr<ResourceMonitor> monitor;
    int updates = 0;
};

TEST_F(ResourceMonitorTest, WritesWhatWasSpentSinceTheLastSample) {
    EXPECT_EQ(monitor->batteryWh(), 52.6);
    // Worked numbers: CPU 101.5 - 100 = 1.5 s and energy 915 - 900 = 15 J; the frame, OCR and byte
    // counters stay 0.
    startWith(ResourceSample{100, 900});
    resources.setNext(ResourceSample{101.5, 915});
    monitor->finalSample();
    settle();
    auto row = today();
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->cpuSeconds, 1.5) << "what was spent before the start is not counted";
    EXPECT_DOUBLE_EQ(row->energyJoules, 15);
    EXPECT_EQ(row->framesSaved + row->framesSkipped + row->ocrRuns + row->bytesWritten, 0);
    EXPECT_EQ(updates, 1);

    monitor->finalSample(); // nothing spent: no write, nobody woken
    settle();
    EXPECT_DOUBLE_EQ(today()->cpuSeconds, 1.5);
    EXPECT_EQ(updates, 1);
}

TEST_F(ResourceMonitorTest, TodaysRunCountsFromTheStartOrFromMidnight) {
    using RunToday = ResourceMonitor::RunToday;
    // Before the start there is no run, so both fields are zero.
    EXPECT_EQ(monitor->runToday(), RunToday{}) << "not started";
    startWith(ResourceSample{100, 900});
    clock.advance(600);
    resources.setNext(ResourceSample{130, 1000});
    monitor->finalSample();
    // 130 - 100 = 30 CPU seconds over the 600 s the clock moved.
    EXPECT_EQ(monitor->runToday(), (RunToday{30, 600})) << "what was spent before the start is not counted";

    // 14:15:09 to 00:05:00 the next day: the run goes on, today's part of it starts at midnight.
    const ostrel::Time midnight = 1740862800;
    clock.setNow(midnight + 300);
    // No sample since midnight yet: no CPU counted today, and 300 s of run since midnight.
    EXPECT_EQ(monitor->runToday(), (RunToday{0, 300}));
    resources.setNext(ResourceSample{140, 1100});
    monitor->finalSample();
    // The sample at 00:05 adds 140 - 130 = 10 CPU seconds to today; the run time stays the 300 s
    // since midnight.
    EXPECT_EQ(monitor->runToday(), (RunToday{10, 300}));
}

TEST_F(ResourceMonitorTest, SamplesEveryMinuteFromAMinuteAfterTheStart) {
    startWith(ResourceSample{100, 900});
    monitor->finalSample(); // waits for the start's block, which schedules the timer
    const auto schedules = timers.schedules();
    ASSERT_EQ(schedules.size(), 1u);
    EXPECT_EQ(schedules[0].delay, 60);
    EXPECT_EQ(schedules[0].interval, 60);
    // First fire a minute after the start, then every minute, with 10 s leeway.
    EXPECT_EQ(schedules[0].leeway, 10);

    resources.setNext(ResourceSample{102, 920});
    ASSERT_TRUE(timers.fire(60));
    resources.setNext(ResourceSample{103, 930});
    ASSERT_TRUE(timers.fire(60));
    settle();
    ASSERT_TRUE(today());
    // Two minutes: 102 - 100 = 2 plus 103 - 102 = 1 CPU seconds, 20 + 10 = 30 J, one update per
    // written minute.
    EXPECT_DOUBLE_EQ(today()->cpuSeconds, 3);
    EXPECT_DOUBLE_EQ(today()->energyJoules, 30);
    EXPECT_EQ(updates, 2);

    monitor.reset();
    EXPECT_FALSE(timers.fire(60)) << "the minute timer goes with the monitor";
}

TEST_F(ResourceMonitorTest, FailedSamplesLoseNothingAndCountNothingTwice) {
    startWith(std::nullopt);
    resources.setNext(ResourceSample{10, 100});
    monitor->finalSample(); // the first good sample only becomes the baseline
    EXPECT_FALSE(today());

    resources.setNext(std::nullopt);
    monitor->finalSample();
    resources.setNext(ResourceSample{14, 140});
    // The failed sample is skipped: 14 - 10 = 4 s and 140 - 100 = 40 J, in a single write.
    monitor->finalSample(); // compared with the last good one
    settle();
    ASSERT_TRUE(today());
    EXPECT_DOUBLE_EQ(today()->cpuSeconds, 4);
    EXPECT_DOUBLE_EQ(today()->energyJoules, 40);
    EXPECT_EQ(updates, 1);
}

TEST_F(ResourceMonitorTest, ACountThatGoesBackContributesNothing) {
    startWith(ResourceSample{10, 100});
    resources.setNext(ResourceSample{9, 130});
    monitor->finalSample();
    // A NaN energy reading adds no energy, while its CPU is still compared with the 9 of the
    // sample before.
    resources.setNext(ResourceSample{10, std::nan("")});
    monitor->finalSample();
    settle();
    ASSERT_TRUE(today());
    EXPECT_DOUBLE_EQ(today()->cpuSeconds, 1) << "the minute that went back gave 0, the next one 1";
    // Only the first step's 130 - 100 = 30 J counts; the NaN step contributes none.
    EXPECT_DOUBLE_EQ(today()->energyJoules, 30);
}

} // namespace
} // namespace vesperline
