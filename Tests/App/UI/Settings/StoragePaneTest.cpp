/*
 * Checks the storage pane of settings: its retention and disk-cap pickers read from and write to
 * the fixture's store, its figures follow the storage breakdown the context reports, and its
 * tidy-up button follows whether maintenance runs. Each pane is built against context(), so
 * changes made through the context after construction reach every pane already shown. The store
 * counts writes per key. That lets the tests prove that only the touched setting is written and
 * that a stored value outside a picker's choices stays as it is.
 */
#include "UI/Settings/StoragePane.h"

#include "SettingsFixture.h"
#include "Support/ViewPictures.h"
#include "UI/Settings/SettingsSelection.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/ToggleSwitch.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace vesperline {
namespace {

// Used as the oldest moment; the pane is expected to show it as "Mar 1, 2025".
constexpr ostrel::Time march1st2025 = 1740827109;

class StoragePaneTest : public SettingsFixture {
  protected:
    // Sized and shown before returning, since the pane asks for its figures on showing and
    // visibility checks need a shown widget.
    std::unique_ptr<StoragePane> makePane() {
        auto pane = std::make_unique<StoragePane>(context());
        pane->resize(540, 480);
        pane->show();
        return pane;
    }
    static QComboBox* picker(const QWidget& pane, const char* name) { return child<QComboBox>(pane, name); }
    // 2,000,000,000 segment bytes plus 500,000,000 database bytes make the "2.5 GB" shown as used
    // on disk; the frame count shows as "1,500,000" moments.
    static ostrel::StorageBreakdown aMonthOfMemory() {
        ostrel::StorageBreakdown storage;
        storage.segmentBytes = 2'000'000'000;
        storage.databaseBytes = 500'000'000;
        storage.frameCount = 1'500'000;
        storage.oldest = march1st2025;
        return storage;
    }
};

TEST_F(StoragePaneTest, AFreshInstallShowsTheDefaults) {
    auto pane = makePane();
    EXPECT_EQ(picker(*pane, "fullImageDays")->currentText(), "7 days");
    EXPECT_EQ(picker(*pane, "keyframeDays")->currentText(), "60 days");
    EXPECT_EQ(picker(*pane, "textDays")->currentText(), "Forever");
    EXPECT_EQ(picker(*pane, "diskCapGB")->currentText(), "10 GB");
    EXPECT_TRUE(child<ToggleSwitch>(*pane, "excludeFromBackup")->isChecked());
    const QStringList keyframes = [&] {
        QStringList items;
        for (int i = 0; i < picker(*pane, "keyframeDays")->count(); ++i) {
            items << picker(*pane, "keyframeDays")->itemText(i);
        }
        return items;
    }();
    EXPECT_EQ(keyframes, QStringList({"30 days", "60 days", "90 days", "180 days", "365 days", "Forever"}));
    // Showing the defaults must not store them.
    EXPECT_EQ(store->totalWrites(), 0);
}

TEST_F(StoragePaneTest, AStoredValueOutsideTheChoicesSelectsNothingAndIsNeverRewritten) {
    // 45 and 7 match no item of their pickers, so those pickers show no selection (index -1).
    store->values["fullImageDays"] = qlonglong(45);
    store->values["diskCapGB"] = qlonglong(7);
    auto pane = makePane();
    EXPECT_EQ(picker(*pane, "fullImageDays")->currentIndex(), -1);
    EXPECT_EQ(picker(*pane, "diskCapGB")->currentIndex(), -1);
    // Other pickers and switches change their own keys only.
    picker(*pane, "textDays")->activated(2);
    click(*pane, "excludeFromBackup");
    EXPECT_EQ(store->writes, (QMap<QString, int>{{"textDays", 1}, {"excludeFromBackup", 1}}));
    EXPECT_EQ(store->values["textDays"], qlonglong(365));
    EXPECT_EQ(store->values["excludeFromBackup"], false);
    EXPECT_EQ(store->values["fullImageDays"], qlonglong(45));
    EXPECT_EQ(picker(*pane, "fullImageDays")->currentIndex(), -1);
    // Until the user picks a choice.
    picker(*pane, "fullImageDays")->activated(3);
    EXPECT_EQ(store->values["fullImageDays"], qlonglong(30));
    picker(*pane, "fullImageDays")->activated(3);
    EXPECT_EQ(store->writes["fullImageDays"], 1) << "picking the value held writes nothing";
    // Index 3 is the text picker's last choice, Forever, stored as 0.
    picker(*pane, "textDays")->activated(3);
    EXPECT_EQ(store->values["textDays"], qlonglong(0)) << "Forever";
}

TEST_F(StoragePaneTest, ShowsTheFiguresOfRightNowAndAsksForThemOnceWhenShown) {
    auto pane = makePane();
    // refreshes counts the pane's requests for fresh figures; hiding and showing again asks for
    // none.
    EXPECT_EQ(refreshes, 1);
    pane->hide();
    pane->show();
    EXPECT_EQ(refreshes, 1);
    // An empty memory: only the database file, no oldest moment.
    ostrel::StorageBreakdown empty;
    // 98,304 bytes show as "98 kB", so a kilobyte here is 1,000 bytes and 98.304 rounds down.
    empty.databaseBytes = 98'304;
    context().setStorage(empty);
    EXPECT_EQ(text(*pane, "usedOnDisk"), "98 kB");
    EXPECT_EQ(text(*pane, "moments"), "0");
    // With no oldest moment its row is hidden rather than left blank.
    EXPECT_FALSE(child(*pane, "oldestMoment")->isVisible());

    context().setStorage(aMonthOfMemory());
    EXPECT_EQ(text(*pane, "usedOnDisk"), "2.5 GB");
    EXPECT_EQ(text(*pane, "moments"), "1,500,000");
    EXPECT_EQ(text(*pane, "oldestMoment"), "Mar 1, 2025");
    EXPECT_TRUE(child(*pane, "oldestMoment")->isVisible());

    click(*pane, "showDataFolder");
    // The button hands the data folder to the file viewer exactly once.
    EXPECT_EQ(fileViewer.shown, std::vector<std::filesystem::path>{dataFolder});
}

TEST_F(StoragePaneTest, TidyUpIsOfferedOnlyWhileNoPassRuns) {
    auto pane = makePane();
    EXPECT_FALSE(child(*pane, "maintenanceIndicator")->isVisible());
    // One click starts one pass through the context.
    click(*pane, "tidyUp");
    EXPECT_EQ(maintenanceRuns, 1);
    context().setMaintenanceRunning(true);
    EXPECT_FALSE(child(*pane, "tidyUp")->isEnabled());
    EXPECT_TRUE(child(*pane, "maintenanceIndicator")->isVisible());
    // A pane made while the pass runs shows it too.
    auto later = makePane();
    EXPECT_FALSE(child(*later, "tidyUp")->isEnabled());
    context().setMaintenanceRunning(false);
    EXPECT_TRUE(child(*pane, "tidyUp")->isEnabled());
    EXPECT_FALSE(child(*later, "maintenanceIndicator")->isVisible());
    // Ending the pass starts no further run.
    EXPECT_EQ(maintenanceRuns, 1);
}

// Its rows are fixed: they fit the fixed settings window as the other panes' do, with a memory to tell
// of and while a tidy-up runs, and nothing of them hides below its edge.
TEST_F(StoragePaneTest, FitsTheSettingsWindowWithoutScrolling) {
    context().setStorage(aMonthOfMemory());
    SettingsSelection selection;
    selection.setTab(SettingsTab::storage);
    // Both layouts must fit: the idle rows and the rows with the activity indicator shown.
    for (const bool tidying : {false, true}) {
        context().setMaintenanceRunning(tidying);
        SettingsWindow window(context(), selection);
        window.show();
        // Lets layouts settle so the scroll range reflects the final sizes.
        QApplication::processEvents();
        const QScrollArea* form = window.pane()->findChild<QScrollArea*>();
        ASSERT_NE(form, nullptr);
        // A maximum of 0 means the content is no taller than the viewport.
        EXPECT_EQ(form->verticalScrollBar()->maximum(), 0) << (tidying ? "tidying" : "idle");
    }
}

TEST_F(StoragePaneTest, Pictures) {
    context().setStorage(aMonthOfMemory());
    SettingsSelection selection;
    selection.setTab(SettingsTab::storage);
    // Each picture is of a whole window built by the factory, once idle and once with a tidy-up
    // running.
    EXPECT_TRUE(testsupport::savePictures(
        "settings-storage", [&] { return std::make_unique<SettingsWindow>(context(), selection); }));
    context().setMaintenanceRunning(true);
    EXPECT_TRUE(testsupport::savePictures(
        "settings-storage-tidying", [&] { return std::make_unique<SettingsWindow>(context(), selection); }));
}

} // namespace
} // namespace vesperline
