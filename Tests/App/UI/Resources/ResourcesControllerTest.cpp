/*
 * Exercises ResourcesController against the shared ResourcesFixture, whose store, clock, settings,
 * monitor and counters the tests fill and read back. Showing the controller refreshes the model
 * once and queues a read of the week's statistics. That read's answer comes back to the main
 * thread as weekChanged, so tests wait on that signal, or on settleReads, before checking week()
 * and energyBars(). Other tests push figures through the setters and check that changed fires once
 * per real change and that the stat cards and texts follow. The last tests check that tidyUp and
 * showDataFolder reach the fixture's maintenance counter and file viewer.
 */
#include "UI/Resources/ResourcesController.h"

#include "ResourcesFixture.h"
#include "Runtime/MainThread.h"
#include "Support/LogCapture.h"
#include "Support/QtPrinters.h"

#include <QSignalSpy>
#include <QTest>

#include <semaphore>

namespace vesperline {

// Lets GoogleTest print an EnergyBar in failure messages; it is found by argument-dependent lookup
// on the bar's type.
void PrintTo(const ResourcesController::EnergyBar& bar, std::ostream* out) {
    *out << "{" << bar.label.toStdString() << ", " << bar.wattHours << " Wh, hue " << bar.hue << "}";
}

namespace {

class ResourcesControllerTest : public ResourcesFixture {
  protected:
    // Reduces the loaded week to its day keys, so a whole week can be compared in one assertion
    // with readable output.
    std::vector<std::string> weekDays() const {
        std::vector<std::string> days;
        for (const ostrel::DayStats& day : controller->week()) {
            days.push_back(day.day);
        }
        return days;
    }
    // Waits for the answers of the reads posted so far to reach the main thread.
    void settleReads() {
        // The no-op read queues behind every read already posted, so its return means those reads
        // have run and posted their answers.
        hub.readSync([](ostrel::MemoryStore&) { return 0; });
        bool drained = false;
        // Posted after those answers, this flag flips only once the main thread has handled them;
        // qWaitFor keeps processing events until then.
        MainThread::post([&] { drained = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }));
    }

    // Built through the fixture so it runs on the fixture's store, clock and counters; each test
    // gets a fresh controller.
    std::unique_ptr<ResourcesController> controller = makeController();
};

TEST_F(ResourcesControllerTest, ShowingRefreshesTheModelAndLoadsTheDaysOfTheLastWeekThatHaveStatistics) {
    addStats("2025-02-22", 3600); // seven days before: not in the week
    addStats("2025-02-23", 7200);
    addStats("2025-02-26", 1800);
    addStats("2025-03-01", 900);
    addStats("2025-03-02", 100); // a row from after today (a clock set back) is not today's
    QSignalSpy weekChanges(controller.get(), &ResourcesController::weekChanged);
    controller->setShown(true);
    // The refresh is counted as soon as the controller is shown, while the week only arrives once
    // the read answers.
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(weekChanges.wait());
    // Today is 1 Mar, so the week runs from 23 Feb. In the bars, 7,200 J / 3,600 = 2 Wh, 1,800 J
    // is 0.5 Wh and 900 J is 0.25 Wh. Each hue is the day's place modulo six, so Saturday, the
    // seventh place, gets hue 0.
    EXPECT_EQ(weekDays(), (std::vector<std::string>{"2025-02-23", "2025-02-26", "2025-03-01"}));
    // Every day of the week has its place; the days without figures stand at zero.
    EXPECT_EQ(controller->energyBars(), (std::vector<ResourcesController::EnergyBar>{{"23 Sun", 2, 0},
                                                                                     {"24 Mon", 0, 1},
                                                                                     {"25 Tue", 0, 2},
                                                                                     {"26 Wed", 0.5, 3},
                                                                                     {"27 Thu", 0, 4},
                                                                                     {"28 Fri", 0, 5},
                                                                                     {"1 Sat", 0.25, 0}}));
}

TEST_F(ResourcesControllerTest, SevenDaysTakeTheSixHuesAndThenTheFirstAgain) {
    // Days 23 to 28 Feb plus 1 Mar fill every place of the week, so each place's hue shows up.
    for (int day = 23; day <= 28; ++day) {
        addStats("2025-02-" + std::to_string(day), 3600);
    }
    addStats("2025-03-01", 3600);
    controller->setShown(true);
    settleReads();
    std::vector<int> hues;
    for (const ResourcesController::EnergyBar& bar : controller->energyBars()) {
        hues.push_back(bar.hue);
    }
    EXPECT_EQ(hues, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(ResourcesControllerTest, AWeekThatArrivesAfterTheScreenWasHiddenIsDroppedAndTheNextShowingLoadsAgain) {
    addStats("2025-03-01", 900);
    // Hold the read queue, so the load is still under way when the screen goes.
    std::binary_semaphore gate(0);
    // This blocking read sits first on the read queue, so the load that setShown posts waits
    // behind it until the gate opens.
    auto held = hub.readAsync([&](ostrel::MemoryStore&) {
        gate.acquire();
        return 0;
    });
    QSignalSpy weekChanges(controller.get(), &ResourcesController::weekChanged);
    controller->setShown(true);
    // Hiding before the answer exists is the case under test: the answer that arrives afterwards
    // must leave week() and the signal untouched.
    controller->setShown(false);
    gate.release();
    settleReads();
    EXPECT_EQ(weekChanges.count(), 0);
    EXPECT_TRUE(controller->week().empty());

    // Showing again starts a new refresh and a new read, which nothing holds this time.
    controller->setShown(true);
    ASSERT_TRUE(weekChanges.wait());
    EXPECT_EQ(weekDays(), std::vector<std::string>{"2025-03-01"});
    // One refresh per showing, the one whose week was dropped included.
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ResourcesControllerTest, AFailedReadEmptiesTheWeek) {
    addStats("2025-03-01", 900);
    controller->setShown(true);
    settleReads();
    // The week must hold a day first, so that emptying it is visible.
    ASSERT_EQ(controller->week().size(), 1u);
    controller->setShown(false);

    // Removing the table makes the next week read fail inside the store.
    hub.sync([](ostrel::MemoryStore& store) { store.db().execute("DROP TABLE daily_stats"); });
    // Captures log output for the rest of the test so the failure's message can be counted.
    testsupport::LogCapture log;
    QSignalSpy weekChanges(controller.get(), &ResourcesController::weekChanged);
    controller->setShown(true);
    // A failed read still emits weekChanged, so the screen learns that the week is now empty.
    ASSERT_TRUE(weekChanges.wait());
    EXPECT_TRUE(controller->week().empty());
    EXPECT_TRUE(controller->energyBars().empty());
    EXPECT_EQ(log.count("Week statistics read failed"), 1);
}

TEST_F(ResourcesControllerTest, TheModelsFiguresChangeTheScreenOnlyWhenTheyDiffer) {
    QSignalSpy changes(controller.get(), &ResourcesController::changed);
    ostrel::DayStats today;
    today.day = "2025-03-01";
    today.energyJoules = 36;
    today.cpuSeconds = 6;
    // Each setter is called twice with equal figures, and only the first of each pair may emit
    // changed, so seven setters give seven signals.
    controller->setToday(today);
    controller->setToday(today);
    ostrel::StorageBreakdown storage;
    storage.databaseBytes = 4096;
    controller->setStorage(storage);
    controller->setStorage(storage);
    controller->setPendingOCR(37);
    controller->setPendingOCR(37);
    controller->setMomentsToday(12);
    controller->setMomentsToday(12);
    ostrel::PowerSnapshot onBattery;
    onBattery.onBattery = true;
    controller->setPowerSnapshot(onBattery);
    controller->setPowerSnapshot(onBattery);
    ostrel::CapturePolicy deferred;
    deferred.ocrNow = false;
    controller->setPolicy(deferred);
    controller->setPolicy(deferred);
    controller->setMaintenanceRunning(true);
    controller->setMaintenanceRunning(true);
    EXPECT_EQ(changes.count(), 7);
    EXPECT_EQ(controller->statCards()[3].value, "12") << "the moments the memory holds today";

    // The disk limit follows the settings.
    settings.setDiskCapGB(20);
    // Changing the disk cap in settings emits changed once more, with no setter called.
    EXPECT_EQ(changes.count(), 8);
    EXPECT_EQ(controller->statCards()[2].detail, "Limit 20 GB");

    // The battery comes from the resource monitor, and so does the processor's share: what this run
    // spent today over the time it ran today, here since midnight.
    clock.setNow(saturdayMidnight - 3600);
    // The baseline is taken an hour before midnight with a first field of 100; at the final
    // sample, ten minutes after midnight, it is 160.
    processResources.setNext(platform::ResourceSample{100, 900});
    monitor->start();
    // The start's baseline is taken on the monitor's queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return processResources.samples() == 1; }));
    clock.setNow(saturdayMidnight + 600);
    processResources.setNext(platform::ResourceSample{160, 1000});
    monitor->finalSample();
    const auto cards = controller->statCards();
    EXPECT_EQ(cards[0].value, "~0%");
    // 60 s of CPU over the 600 s since midnight gives 10%; the hour before midnight belongs to the
    // previous day and is not averaged over.
    EXPECT_EQ(cards[1].value, "10%");
    EXPECT_EQ(cards[1].detail, "average today · 60 s of CPU time");
    EXPECT_EQ(controller->summary(),
              "Today Vesperline used about 0% of your battery. Your memory takes 4 kB on disk.");
    EXPECT_EQ(controller->energySavingLines().first(),
              "On battery: recording less often, heavy work waits for power.");
    EXPECT_EQ(controller->ocrBacklog(), "37 images waiting for text reading (runs on power)");
    EXPECT_EQ(controller->storageUsage(), "4 kB of 20 GB limit");
}

TEST_F(ResourcesControllerTest, TheFootnoteNamesHowThisComputerMeasuresEnergy) {
    EXPECT_TRUE(controller->footnote().startsWith("Estimated from the Vesperline process's processor time"));
    // No setter is called: the footnote follows the process resources' method as it is read at
    // that moment.
    processResources.method = platform::EnergyMethod::measured;
    EXPECT_TRUE(controller->footnote().startsWith("Measured from the processor's energy counter"));
}

TEST_F(ResourcesControllerTest, TidyingUpStartsAPassOnlyWhileNoneRuns) {
    controller->tidyUp();
    EXPECT_EQ(maintenanceRuns, 1);
    // While the model reports a pass running, tidyUp starts none.
    controller->setMaintenanceRunning(true);
    controller->tidyUp();
    EXPECT_EQ(maintenanceRuns, 1);
    controller->setMaintenanceRunning(false);
    controller->tidyUp();
    EXPECT_EQ(maintenanceRuns, 2);
}

TEST_F(ResourcesControllerTest, ShowingTheDataFolderAsksTheFileManagerForTheHubsFolder) {
    controller->showDataFolder();
    // The viewer records each folder it was asked to show; the list must hold the hub's data
    // directory once.
    EXPECT_EQ(viewer.shown, std::vector{hub.dataDirectory()});
}

} // namespace
} // namespace vesperline
