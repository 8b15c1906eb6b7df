/*
 * Drives ResourcesScreen, a widget built over a controller from ResourcesFixture, and inspects its
 * child widgets by object name. Figures go in through the controller's setters, usually via fill,
 * and the tests check that labels, visibility, card layout and buttons follow them at once. The
 * week chart instead waits for weekChanged, which each showing triggers through the controller's
 * read. The last test renders the screen on battery and on mains and saves the pictures through
 * testsupport::savePictures.
 */
#include "UI/Resources/ResourcesScreen.h"

#include "ResourcesFixture.h"
#include "Support/QtPrinters.h"
#include "Support/ViewPictures.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Theme/Theme.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedBarSeries>
#include <QTest>

namespace vesperline {
namespace {

// A binary gigabyte of 2^30 bytes, used to build storage sizes that the screen then shows in
// decimal gigabytes.
constexpr std::int64_t gibibyte = 1LL << 30;

// A resources screen over a store of its own, with the model's figures set by the test.
class ResourcesScreenTest : public ResourcesFixture {
  protected:
    // The controller is released from its unique_ptr and handed to the screen's constructor, so
    // the test no longer frees it itself.
    std::unique_ptr<ResourcesScreen> makeScreen() {
        return std::make_unique<ResourcesScreen>(makeController().release());
    }
    // A day of use on a laptop: figures of today, a memory of a few weeks, a backlog.
    static void fill(ResourcesController& controller, bool onBattery) {
        ostrel::DayStats today;
        today.day = "2025-03-01";
        // Saved today; some were deleted since.
        today.framesSaved = 1284;
        today.framesSkipped = 3571;
        today.ocrRuns = 112;
        today.cpuSeconds = 412;
        today.energyJoules = 4300;
        controller.setToday(today);
        controller.setMomentsToday(1261);
        ostrel::StorageBreakdown storage;
        // 2 GiB of video plus a third of a GiB of database is 2,505,397,589 bytes, shown as 2.51
        // GB. The video alone is 2,147,483,648 bytes, shown as 2.15 GB.
        storage.segmentBytes = 2 * gibibyte;
        storage.databaseBytes = gibibyte / 3;
        storage.frameCount = 48210;
        storage.textOnlyCount = 1302;
        // The oldest moment lies 41 days before the test's afternoon, so the oldest-memory line
        // has a date to show.
        storage.oldest = saturdayAfternoon - 41 * 86400;
        controller.setStorage(storage);
        ostrel::PowerSnapshot power;
        power.onBattery = onBattery;
        // On battery the level is 0.42, which the first energy line prints as 42%; on mains it is
        // full.
        power.batteryLevel = onBattery ? std::optional(0.42) : std::optional(1.0);
        controller.setPowerSnapshot(power);
        ostrel::CapturePolicy policy;
        policy.ocrNow = !onBattery;
        controller.setPolicy(policy);
        // Images wait for text reading only on battery, matching the policy that postpones reading
        // there.
        controller.setPendingOCR(onBattery ? 37 : 0);
    }
    void addWeek() {
        // Joules for five of the seven days. The 23rd and 26th get no row at all, while the 25th
        // has a row with zero energy.
        const double joules[] = {5200, 0, 3100, 8800, 4300};
        const char* days[] = {"2025-02-24", "2025-02-25", "2025-02-27", "2025-02-28", "2025-03-01"};
        for (std::size_t i = 0; i < std::size(days); ++i) {
            addStats(days[i], joules[i], 1); // a day with no energy still has a row
        }
    }
    // A missing label yields a marker naming it, so a renamed object shows up in the failure
    // instead of dereferencing null.
    static QString text(const QWidget& screen, const char* name) {
        const auto* label = screen.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // The spy only records signals emitted after it is made; callers show the screen first and
    // rely on the answer arriving later through the event loop that wait() runs.
    static bool waitForWeek(ResourcesScreen& screen) {
        QSignalSpy weekChanges(&screen.controller(), &ResourcesController::weekChanged);
        return weekChanges.wait();
    }
};

TEST_F(ResourcesScreenTest, ShowsTheFiguresAndFollowsTheModel) {
    auto screen = makeScreen();
    screen->resize(1000, 900);
    fill(screen->controller(), true);
    EXPECT_EQ(text(*screen, "batteryValue"), "~2.4%"); // 4,300 J of 50 Wh
    // 4,300 J / 3,600 = 1.194 Wh, shown with two decimals.
    EXPECT_EQ(text(*screen, "batteryDetail"), "1.19 Wh today");
    EXPECT_EQ(text(*screen, "momentsValue"), "1,261");
    // No cap is set in this test, so the limit is the one the fixture's settings start with.
    EXPECT_EQ(text(*screen, "diskDetail"), "Limit 10 GB");
    EXPECT_EQ(text(*screen, "summary"),
              "Today Vesperline used about 2.4% of your battery. Your memory takes 2.51 GB on disk.");
    EXPECT_EQ(text(*screen, "storageUsage"), "2.51 GB of 10 GB limit");
    EXPECT_EQ(text(*screen, "videoSize"), "2.15 GB");
    EXPECT_EQ(text(*screen, "energyLine0"),
              "On battery (42%): recording less often, heavy work waits for power.");
    EXPECT_EQ(text(*screen, "ocrBacklog"), "37 images waiting for text reading (runs on power)");

    // Visibility only counts once the screen is shown, so these checks come after show().
    screen->show();
    EXPECT_TRUE(screen->findChild<QLabel*>("ocrBacklog")->isVisible());
    EXPECT_TRUE(screen->findChild<QLabel*>("oldestMemory")->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget*>("energyLine4")->isVisible())
        << "four lines while images are saved";

    // The model catches up: on power, no backlog, an empty memory.
    ostrel::PowerSnapshot mains;
    screen->controller().setPowerSnapshot(mains);
    screen->controller().setPendingOCR(0);
    // An empty breakdown has no oldest moment, so that line hides, and the disk shows 0 kB.
    screen->controller().setStorage({});
    EXPECT_EQ(text(*screen, "energyLine0"), "On power: full quality, maintenance allowed.");
    EXPECT_FALSE(screen->findChild<QLabel*>("ocrBacklog")->isVisible());
    EXPECT_FALSE(screen->findChild<QLabel*>("oldestMemory")->isVisible());
    EXPECT_EQ(text(*screen, "diskValue"), "0 kB");
}

TEST_F(ResourcesScreenTest, TheStatCardsSitSideBySideWhenWideAndWrapWhenNarrow) {
    auto screen = makeScreen();
    const auto cardTops = [&] {
        std::vector<int> tops;
        // The tops of the four cards tell one row of cards from two.
        for (const char* name : {"batteryCard", "processorCard", "diskCard", "momentsCard"}) {
            tops.push_back(screen->findChild<QWidget*>(name)->geometry().top());
        }
        return tops;
    };
    screen->resize(1040, 900);
    screen->show();
    // Lets the layout apply the new size before any geometry is read.
    QApplication::processEvents();
    std::vector<int> tops = cardTops();
    EXPECT_TRUE(std::all_of(tops.begin(), tops.end(), [&](int top) { return top == tops[0]; }));
    EXPECT_GE(screen->findChild<QWidget*>("batteryCard")->width(), 220);

    screen->resize(560, 900); // two columns of at least 220 fit in the page
    QApplication::processEvents();
    tops = cardTops();
    // Two cards per row: battery and processor share the first row, disk and moments the second.
    EXPECT_EQ(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);
    EXPECT_EQ(tops[2], tops[3]);
}

TEST_F(ResourcesScreenTest, TheChartDrawsTheSevenDaysOrSaysThereIsNoData) {
    auto screen = makeScreen();
    screen->resize(900, 900);
    screen->show();
    // The store is still empty, so the read returns no days and the screen shows the no-data label
    // in place of the chart.
    ASSERT_TRUE(waitForWeek(*screen));
    EXPECT_TRUE(screen->findChild<QLabel*>("noData")->isVisible());
    EXPECT_FALSE(screen->findChild<QChartView*>("energyChart")->isVisible());
    // Hiding first means the next show runs a new read, which sees the rows that addWeek adds.
    screen->hide();

    addWeek();
    screen->show();
    ASSERT_TRUE(waitForWeek(*screen));
    EXPECT_FALSE(screen->findChild<QLabel*>("noData")->isVisible());
    QChartView* view = screen->findChild<QChartView*>("energyChart");
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->height(), 160);

    // The horizontal axis holds one category per day of the week ending 1 Mar, in order.
    auto* days = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(days, nullptr);
    // The seven days, those without figures too.
    EXPECT_EQ(days->categories(),
              (QStringList{"23 Sun", "24 Mon", "25 Tue", "26 Wed", "27 Thu", "28 Fri", "1 Sat"}));
    auto* series = qobject_cast<QStackedBarSeries*>(view->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    // Seven bar sets in a stacked series, one per day. A set holds its day's watt-hours at its own
    // index and zero elsewhere, so each column shows a single bar.
    ASSERT_EQ(series->count(), 7);
    // Each day's bar stands alone at its own place, in the hue of its place in the week.
    EXPECT_DOUBLE_EQ(series->barSets()[5]->at(5), 8800.0 / 3600);
    EXPECT_DOUBLE_EQ(series->barSets()[5]->at(4), 0);
    // Set 1, 24 Mon, has hue 1, whose gradient ends in Theme::peach.pastel.
    EXPECT_EQ(series->barSets()[1]->brush().gradient()->stops().last().second, Theme::peach.pastel);
}

TEST_F(ResourcesScreenTest, TidyUpIsDisabledWithASpinnerWhileMaintenanceRuns) {
    auto screen = makeScreen();
    screen->resize(900, 900);
    screen->show();
    auto* tidyUp = screen->findChild<QPushButton*>("tidyUp");
    auto* indicator = screen->findChild<ActivityIndicator*>("maintenanceIndicator");
    EXPECT_TRUE(tidyUp->isEnabled());
    EXPECT_FALSE(indicator->isVisible());
    // A click while idle starts one pass, which the fixture counts.
    QTest::mouseClick(tidyUp, Qt::LeftButton);
    EXPECT_EQ(maintenanceRuns, 1);

    // The model reports the pass it started.
    screen->controller().setMaintenanceRunning(true);
    EXPECT_FALSE(tidyUp->isEnabled());
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->spinning());
    // A click on the disabled button does nothing, so the count stays at one.
    QTest::mouseClick(tidyUp, Qt::LeftButton);
    EXPECT_EQ(maintenanceRuns, 1);

    screen->controller().setMaintenanceRunning(false);
    EXPECT_TRUE(tidyUp->isEnabled());
    EXPECT_FALSE(indicator->isVisible());

    // A pass the clock held back says why, under the button, until one goes through.
    auto* heldBack = screen->findChild<QLabel*>("retentionHeldBack");
    EXPECT_FALSE(heldBack->isVisible());
    screen->controller().setRetentionHeldBack(
        RetentionHold{RetentionHold::Reason::clockJumpedPastMoments, 400 * 86400.0});
    EXPECT_TRUE(heldBack->isVisible());
    EXPECT_TRUE(
        heldBack->text().startsWith("Old moments are kept for now: the newest moments stand 400 days"));
    // The explanation lies below the row that holds the button.
    EXPECT_GT(heldBack->geometry().top(), tidyUp->parentWidget()->geometry().top());
    // Clearing the hold hides the explanation again.
    screen->controller().setRetentionHeldBack(std::nullopt);
    EXPECT_FALSE(heldBack->isVisible());
}

TEST_F(ResourcesScreenTest, ShowInFileManagerShowsTheDataFolder) {
    auto screen = makeScreen();
    screen->show();
    auto* button = screen->findChild<QPushButton*>("showDataFolder");
    EXPECT_EQ(button->text(), "Show in File Manager");
    QTest::mouseClick(button, Qt::LeftButton);
    // The click goes through the controller to the fixture's viewer, which records the hub's data
    // directory.
    EXPECT_EQ(viewer.shown, std::vector{hub.dataDirectory()});
}

TEST_F(ResourcesScreenTest, EachShowingRefreshesAndLoadsOnce) {
    auto screen = makeScreen();
    screen->show();
    ASSERT_TRUE(waitForWeek(*screen));
    // Each show refreshes once and reads the week once; hiding and showing again adds exactly one
    // refresh.
    EXPECT_EQ(refreshes, 1);
    screen->hide();
    screen->show();
    ASSERT_TRUE(waitForWeek(*screen));
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ResourcesScreenTest, Pictures) {
    addWeek();
    // Both pictures share one fixture: the battery pass runs first, then the mains pass changes
    // the fixture before its screen is made.
    for (const bool onBattery : {true, false}) {
        if (!onBattery) {
            power.capacityWattHours.reset(); // a desktop computer: watt-hours, measured energy
            processResources.method = platform::EnergyMethod::measured;
            monitor.reset();
        }
        const QString name = onBattery ? "resources-on-battery" : "resources-on-mains";
        EXPECT_TRUE(testsupport::savePictures(name, [&]() -> std::unique_ptr<QWidget> {
            auto screen = makeScreen();
            fill(screen->controller(), onBattery);
            // Maintenance runs only in the mains picture, so the spinner and the disabled button
            // appear in one of the two.
            screen->controller().setMaintenanceRunning(!onBattery);
            if (!onBattery) {
                screen->controller().setRetentionHeldBack(
                    RetentionHold{RetentionHold::Reason::clockJumpedPastMoments, 400 * 86400.0});
            }
            screen->resize(1000, 1080);
            screen->show();
            // Waits for the week, so the chart has its bars when the picture is taken.
            EXPECT_TRUE(waitForWeek(*screen));
            screen->hide(); // savePictures shows it again: it loads again
            return screen;
        }));
    }
}

} // namespace
} // namespace vesperline
