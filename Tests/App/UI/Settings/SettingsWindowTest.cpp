/*
 * Checks the settings tabs' fixed raw values, titles and symbols, the selection that reports only
 * real changes, and the settings window that shows one pane per tab. The window is handed the
 * shared SettingsSelection by reference. Setting a tab on it from elsewhere and clicking the
 * sidebar both change that one value, and the window builds a new pane for whichever tab the
 * selection holds. Because the selection outlives each window, a new window opens at the tab left
 * last.
 */
#include "UI/Settings/SettingsWindow.h"

#include "SettingsFixture.h"
#include "UI/Settings/SettingsSelection.h"

#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace vesperline {
namespace {

// Each row is checked both ways: the raw value, title and symbol of the tab at that index, and
// settingsTabFromRaw back to the same tab. So the table's order must follow allSettingsTabs.
TEST(SettingsTabTest, RawValuesTitlesAndSymbolsInSidebarOrder) {
    struct Case {
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Case cases[] = {
        {"general", "General", "gearshape"},   {"recording", "Recording", "record.circle"},
        {"privacy", "Privacy", "hand.raised"}, {"storage", "Storage", "internaldrive"},
        {"projects", "Projects", "folder"},    {"ai", "AI", "point.3.connected.trianglepath.dotted"},
        {"about", "About", "info.circle"},
    };
    // Guards the loop below: a tab added without a row here fails at once instead of indexing past
    // the table.
    ASSERT_EQ(std::size(cases), allSettingsTabs.size());
    for (std::size_t i = 0; i < allSettingsTabs.size(); ++i) {
        const SettingsTab tab = allSettingsTabs[i];
        EXPECT_EQ(rawValue(tab), cases[i].raw);
        EXPECT_EQ(settingsTabFromRaw(cases[i].raw), tab);
        EXPECT_EQ(title(tab), cases[i].title);
        EXPECT_EQ(symbol(tab), cases[i].symbol);
    }
    // Parsing is exact: a capitalised name, an empty string or a trailing space all give no tab.
    for (const char* raw : {"General", "", "AI", "about "}) {
        EXPECT_EQ(settingsTabFromRaw(raw), std::nullopt) << raw;
    }
}

TEST(SettingsSelectionTest, OnlyAChangeIsReported) {
    SettingsSelection selection;
    QSignalSpy changes(&selection, &SettingsSelection::tabChanged);
    EXPECT_EQ(selection.tab(), SettingsTab::general);
    // Setting the tab already held, general at the start, must not emit tabChanged.
    selection.setTab(SettingsTab::general);
    EXPECT_EQ(changes.count(), 0);
    selection.setTab(SettingsTab::storage);
    // A second identical set after a change adds nothing, so the count is one, not two.
    selection.setTab(SettingsTab::storage);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selection.tab(), SettingsTab::storage);
}

class SettingsWindowTest : public SettingsFixture {
  protected:
    // Held by the fixture so it outlives every window a test builds, which the last test relies
    // on.
    SettingsSelection selection;

    static QListWidget& sidebar(const SettingsWindow& window) {
        return *window.findChild<QListWidget*>("settingsSidebar");
    }
    // Joins the pane's object name, the pane title and the sidebar's current row, so one
    // comparison checks that all three agree, e.g. "privacyPane Privacy 2".
    static QString shown(const SettingsWindow& window) {
        return window.pane()->objectName() + " " + window.findChild<QLabel*>("paneTitle")->text() + " " +
               QString::number(sidebar(window).currentRow());
    }
};

TEST_F(SettingsWindowTest, IsAFixedWindowWithTheTabsInOrder) {
    // Made on the heap and watched by a QPointer, since closing is expected to delete it.
    auto* window = new SettingsWindow(context(), selection);
    const QPointer<SettingsWindow> alive(window);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Vesperline Settings");
    EXPECT_EQ(window->size(), QSize(760, 560));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QListWidget& list = sidebar(*window);
    EXPECT_EQ(list.width(), 190);
    ASSERT_EQ(list.count(), 7);
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.item(i)->text(), title(allSettingsTabs[std::size_t(i)]));
    }
    EXPECT_EQ(shown(*window), "generalPane General 0");
    // Closing lets the window go; the window manager builds the next one.
    window->close();
    // Deferred deletions run only when posted events are delivered; forcing them here lets the
    // pointer turn null within the test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SettingsWindowTest, EscapeClosesIt) {
    auto* window = new SettingsWindow(context(), selection);
    const QPointer<SettingsWindow> alive(window);
    window->show();
    QTest::keyClick(window, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SettingsWindowTest, FollowsTheSelectionAndBuildsEachPaneAnew) {
    SettingsWindow window(context(), selection);
    window.show();
    QPointer<QWidget> general = window.pane();
    // Another part of the application opens the window at a tab.
    selection.setTab(SettingsTab::privacy);
    EXPECT_EQ(shown(window), "privacyPane Privacy 2");
    // The replaced pane goes by a deferred delete, so it is gone only after posted deletions run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(general.isNull()) << "the pane left behind is gone";

    // The user picks a tab in the sidebar.
    QListWidget& list = sidebar(window);
    // Row 3 is storage in sidebar order; the click writes the selection, and the window then
    // follows it as for any other change.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(3)).center());
    EXPECT_EQ(selection.tab(), SettingsTab::storage);
    EXPECT_EQ(shown(window), "storagePane Storage 3");

    // A click below the last tab clears nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.viewport()->height() - 5));
    EXPECT_EQ(selection.tab(), SettingsTab::storage);
    EXPECT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(shown(window), "storagePane Storage 3");

    // Coming back to a tab builds its pane again (told by a mark, not by its address: the new pane may
    // take the old one's place in memory).
    selection.setTab(SettingsTab::general);
    window.pane()->setProperty("builtBefore", true);
    // The step through recording is needed because setting general while general is held reports
    // nothing and builds no pane.
    selection.setTab(SettingsTab::recording);
    selection.setTab(SettingsTab::general);
    EXPECT_FALSE(window.pane()->property("builtBefore").toBool());
}

TEST_F(SettingsWindowTest, AReopenedWindowShowsTheTabLeftLast) {
    {
        // The first window is destroyed at the closing brace; the tab it changed stays in the
        // fixture's selection.
        SettingsWindow first(context(), selection);
        first.show();
        selection.setTab(SettingsTab::storage);
    }
    SettingsWindow second(context(), selection);
    second.show();
    EXPECT_EQ(shown(second), "storagePane Storage 3");
}

} // namespace
} // namespace vesperline
