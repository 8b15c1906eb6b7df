// The window manager: the app lock in front of every window that shows the memory, windows reused
// while open and built anew once closed, the settings tab, the tour's first page, and the
// quick-search panel toggled by the hot key.
#include "UI/Main/WindowManager.h"

#include "Support/Moment.h"
#include "Support/ViewPictures.h"
#include "UI/Main/MainWindow.h"
#include "UI/Main/SidebarStatus.h"
#include "UI/Search/QuickSearchController.h"
#include "UI/Search/SearchScreen.h"
#include "UI/Settings/PrivacyPane.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Shared/PulseRing.h"
#include "UI/Shared/WindowPlacement.h"
#include "WindowsFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace vesperline::testing {
namespace {

// Runs the window manager over the fake desktop, with a password prompt that tests answer by
// typing or cancelling.
class WindowManagerTest : public WindowsFixture {
  protected:
    // Turns the app lock on in the fixture's defaults; each test that uses it does so before
    // open().
    void lockOn() { defaults->values.insert("appLockEnabled", true); }
    // Types the password into the prompt and waits until the prompt is settled.
    void type(const std::string& password) {
        // The count is taken before submitting, so the wait below is for this prompt's dismissal,
        // not an earlier one.
        const int dismissed = prompts.dismissed;
        prompts.submit(platform::SecretBuffer(password));
        EXPECT_TRUE(eventually([&] { return prompts.dismissed > dismissed; }));
    }
    // Gives up in the prompt; the refusal has reached the window manager when this returns.
    void cancel() {
        // The refusal travels through posted events. Flushing twice also delivers events posted
        // while the first flush ran.
        prompts.cancel();
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }
    // Closed windows are deleted later; delivering the deferred deletes lets the manager's
    // pointers to them become null.
    static void letClosedWindowsGo() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(WindowManagerTest, WithTheLockOffTheMainWindowOpensWithoutAPrompt) {
    // With the lock off, no prompt is shown and the main window exists at once.
    open().openMain();
    ASSERT_NE(manager->mainWindow(), nullptr);
    EXPECT_TRUE(manager->mainWindow()->isVisible());
    EXPECT_EQ(prompts.asked, 0);
    // The fake desktop records each window id it activated; the last one must be the main window.
    ASSERT_FALSE(activation.activated.empty());
    EXPECT_EQ(activation.activated.back(), manager->mainWindow()->winId())
        << "brought forward with the keyboard";
    // A second opening brings the same window forward.
    MainWindow* first = manager->mainWindow();
    manager->openMain();
    EXPECT_EQ(manager->mainWindow(), first);
    // The model's navigation reaches the window manager.
    model->openSection(AppModel::Section::journal);
    EXPECT_EQ(manager->mainWindow()->windowTitle(), "Journal — Vesperline");
}

TEST_F(WindowManagerTest, WithTheLockOnNothingShowsTheMemoryUntilThePasswordIsGiven) {
    lockOn();
    open().openMain();
    // One prompt, with the reason shown to the user.
    ASSERT_EQ(prompts.asked, 1);
    EXPECT_EQ(prompts.reason, "open your screen memory");
    EXPECT_EQ(manager->mainWindow(), nullptr);
    cancel();
    EXPECT_EQ(manager->mainWindow(), nullptr) << "a cancelled prompt opens nothing";

    // A cancelled prompt does not block the next opening; it asks again.
    manager->openMain();
    ASSERT_EQ(prompts.asked, 2) << "asked again after a cancel";
    type("secret");
    ASSERT_TRUE(eventually([&] { return manager->mainWindow() != nullptr; }));
    EXPECT_TRUE(manager->mainWindow()->isVisible());

    // Within the grace time the next window opens without asking; the tour never asks.
    manager->openSettings();
    ASSERT_TRUE(eventually([&] { return manager->settingsWindow() != nullptr; }));
    // The onboarding tour opens without any prompt.
    manager->showOnboarding(false);
    EXPECT_NE(manager->onboardingWindow(), nullptr);
    EXPECT_EQ(prompts.asked, 2);

    // Once the grace time has passed, the settings ask again.
    manager->settingsWindow()->close();
    letClosedWindowsGo();
    // Moving the fake clock by the whole grace interval ends the unlock.
    clock.advance(AppLock::graceInterval);
    manager->openSettings(SettingsTab::storage);
    EXPECT_EQ(prompts.asked, 3);
    cancel();
    EXPECT_EQ(manager->settingsWindow(), nullptr);
    // The storage tab was asked for, but the refused opening leaves the selected tab at general.
    EXPECT_EQ(manager->settingsSelection().tab(), SettingsTab::general) << "a refused opening changes no tab";
}

// With no tray icon, a refused unlock still opens the main window, locked. Its recording status
// and quit stay in sight, but no screen of the memory is built.
TEST_F(WindowManagerTest, WithoutATrayARefusedUnlockLeavesTheMainWindowLockedWithRecordingInSight) {
    completeOnboarding();
    lockOn();
    open();
    model->setTrayShown(false);
    manager->openMain();
    ASSERT_EQ(prompts.asked, 1);
    cancel();
    MainWindow* window = manager->mainWindow();
    ASSERT_NE(window, nullptr) << "nothing else would show that it records";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->locked());
    // The locked window shows only its locked page; the section list is hidden.
    EXPECT_EQ(window->screen()->objectName(), "lockedPage");
    EXPECT_FALSE(window->findChild<QWidget*>("sectionList")->isVisible());
    EXPECT_EQ(window->findChild<SearchScreen*>(), nullptr) << "no screen of the memory is built";
    EXPECT_TRUE(window->findChild<SidebarStatus*>()->isVisible());
    EXPECT_TRUE(window->findChild<QPushButton*>("lockedQuitButton")->isVisible());
    // The picture is of a separately built main window, with plain widgets as its sections.
    EXPECT_TRUE(testsupport::savePictures("main-window-locked", [&] {
        auto locked = std::make_unique<MainWindow>(
            *model, [](AppModel::Section, QWidget* parent) { return new QWidget(parent); }, true);
        return locked;
    }));

    // Unlock asks again; a refusal leaves it locked, the password opens the memory in it.
    window->findChild<QPushButton*>("unlockButton")->click();
    ASSERT_EQ(prompts.asked, 2);
    cancel();
    EXPECT_EQ(manager->mainWindow(), window);
    EXPECT_TRUE(window->locked());
    window->findChild<QPushButton*>("unlockButton")->click();
    type("secret");
    ASSERT_TRUE(eventually([&] { return !window->locked(); }));
    EXPECT_EQ(manager->mainWindow(), window);
    EXPECT_TRUE(window->findChild<QWidget*>("sectionList")->isVisible());
    EXPECT_NE(window->findChild<SearchScreen*>(), nullptr);

    // An open window is never locked by a later refusal.
    clock.advance(AppLock::graceInterval);
    manager->openMain();
    cancel();
    EXPECT_FALSE(window->locked());

    // With a tray, its icon shows the app: a refusal opens nothing.
    window->close();
    letClosedWindowsGo();
    model->setTrayShown(true);
    manager->openMain();
    cancel();
    EXPECT_EQ(manager->mainWindow(), nullptr);
}

// Opening the main window or the quick-search panel finishes the recorder's open segments, but
// only after the lock lets it through.
TEST_F(WindowManagerTest, ShowingTheMemoryFinishesTheOpenSegmentsUnlessTheLockRefuses) {
    completeOnboarding();
    lockOn();
    open();
    recordTheEditor();
    // The value passed depends on prompts.asked: 40 before any prompt, and 160 after the two
    // below, so the two saves differ.
    const auto openSegment = [&] {
        ASSERT_TRUE(saveAMoment(std::uint8_t(40 + 60 * prompts.asked)));
        ASSERT_FALSE(model->recorder().openSegmentPaths().empty());
    };
    openSegment();
    manager->openMain();
    cancel();
    // The refused unlock leaves the segment open.
    EXPECT_FALSE(model->recorder().openSegmentPaths().empty()) << "a refused unlock finishes nothing";

    manager->openMain();
    type("secret");
    ASSERT_TRUE(eventually([&] { return manager->mainWindow() != nullptr; }));
    EXPECT_TRUE(model->recorder().openSegmentPaths().empty());

    // The quick-search panel likewise.
    openSegment();
    // Still within the grace time, so the panel opens without a prompt and finishes the new
    // segment.
    manager->toggleQuickSearch();
    ASSERT_TRUE(eventually([&] { return manager->quickSearch().isVisible(); }));
    EXPECT_TRUE(model->recorder().openSegmentPaths().empty());
}

TEST_F(WindowManagerTest, TheHotKeyHidesAShownPanelWithoutAskingAndShowsItAfterTheLock) {
    lockOn();
    open();
    // The hot key on a hidden panel asks first; the panel stays hidden until the password is
    // given.
    ASSERT_TRUE(shortcut.press());
    ASSERT_TRUE(eventually([&] { return prompts.asked == 1; }));
    EXPECT_FALSE(manager->quickSearch().isVisible());
    type("secret");
    EXPECT_TRUE(eventually([&] { return manager->quickSearch().isVisible(); }));

    // The memory locks again (the screen was locked); the panel still goes away at once.
    model->appLock().setUnlockedUntil(std::nullopt);
    // Hiding needs no password: the prompt count stays at one.
    ASSERT_TRUE(shortcut.press());
    ASSERT_TRUE(eventually([&] { return !manager->quickSearch().isVisible(); }));
    EXPECT_EQ(prompts.asked, 1);
    // The model hides it too, when the session goes away.
    manager->toggleQuickSearch();
    type("secret");
    ASSERT_TRUE(eventually([&] { return manager->quickSearch().isVisible(); }));
    // hideQuickSearch hides the panel at once, with no wait.
    manager->hideQuickSearch();
    EXPECT_FALSE(manager->quickSearch().isVisible());
}

// The settings window opens at the tab asked for. Without a tab it keeps the one shown, and a
// rebuilt window starts at the tab left last.
TEST_F(WindowManagerTest, TheSettingsWindowOpensAtTheTabAskedForOrAtTheOneItShowed) {
    open().showSettingsWindow(SettingsTab::storage);
    SettingsWindow* window = manager->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pane()->objectName(), "storagePane");
    // Counts tab changes; showing again at no tab or the same tab must emit none.
    QSignalSpy switches(&manager->settingsSelection(), &SettingsSelection::tabChanged);
    manager->showSettingsWindow();
    manager->showSettingsWindow(SettingsTab::storage);
    EXPECT_EQ(switches.count(), 0);
    EXPECT_EQ(manager->settingsWindow(), window);
    manager->showSettingsWindow(SettingsTab::recording);
    EXPECT_EQ(window->pane()->objectName(), "recordingPane");
    // The panes' requests reach the model and the desktop.
    manager->settingsContext().actions().allowAccessibility();
    EXPECT_EQ(accessibility.trustRequests, 1);
    QSignalSpy figures(model.get(), &AppModel::todayChanged);
    manager->settingsContext().actions().refreshStats();
    EXPECT_TRUE(eventually([&] { return figures.count() > 0; }));

    // Closed and opened again: a new window at the tab left last.
    window->close();
    letClosedWindowsGo();
    EXPECT_EQ(manager->settingsWindow(), nullptr);
    manager->openSettings();
    ASSERT_NE(manager->settingsWindow(), nullptr);
    EXPECT_EQ(manager->settingsWindow()->pane()->objectName(), "recordingPane");
}

// The settings' list of browsers not recorded is the model's list.
TEST_F(WindowManagerTest, TheSettingsKnowTheBrowsersNotRecordedAsTheModelDoes) {
    completeOnboarding();
    open();
    recordTheEditor();
    EXPECT_TRUE(manager->settingsContext().unrecordedBrowsers().empty());
    // Chromium as started without its tree: a window, and nothing of it on the accessibility bus.
    frontmost.update(platform::RunningApplication{90, std::string("chromium"), "Chromium"});
    ASSERT_TRUE(deliverUntil(60, [&] { return !manager->settingsContext().unrecordedBrowsers().empty(); }));
    EXPECT_EQ(manager->settingsContext().unrecordedBrowsers(), model->unrecordedBrowsers());
}

TEST_F(WindowManagerTest, ThePrivacyPanesDeletionsReachTheModelOnlyOnceConfirmed) {
    open().showSettingsWindow(SettingsTab::privacy);
    const ostrel::Time now = clock.now();
    model->hub().sync([&](ostrel::MemoryStore& store) {
        // Two moments, two hours and thirty minutes back; only the second lies within the last
        // hour.
        for (const ostrel::Time at : {now - 2 * 3600, now - 30 * 60}) {
            store.insertFrame(testsupport::Moment(at).app("org.example.editor").lines({"x"}));
        }
    });
    const auto moments = [&] {
        return model->hub().readSync(
            [](ostrel::MemoryStore& store) { return store.frames(0, 1e12, 10, false).size(); });
    };
    auto* pane = qobject_cast<PrivacyPane*>(manager->settingsWindow()->pane());
    ASSERT_TRUE(pane);
    // Clicks a pane button, then a choice in the confirmation it opens.
    const auto answer = [&](const char* button, const char* choice) {
        pane->findChild<QPushButton*>(button)->click();
        ASSERT_TRUE(pane->confirmation());
        pane->confirmation()->findChild<QPushButton*>(choice)->click();
    };
    // Cancelled deletions leave both moments.
    answer("deleteLastHour", "cancel");
    answer("eraseAll", "cancel");
    drain();
    EXPECT_EQ(moments(), 2u);
    answer("deleteLastHour", "destroy");
    // The test waits for the pane's "forget" widget to be enabled again before counting.
    EXPECT_TRUE(eventually([&] { return pane->findChild<QWidget*>("forget")->isEnabled(); }));
    EXPECT_EQ(moments(), 1u) << "the moment of two hours ago stays";
}

// The tour's page is kept in the defaults. Showing it without a restart resumes that page; a
// restart resets it to 0, but not while the tour window is open.
TEST_F(WindowManagerTest, ATourRestartedStartsAtItsFirstPageUnlessItIsOpen) {
    // A first run: the tour has not been completed, so nothing records yet.
    open();
    EXPECT_EQ(model->status(), RecorderStatus::stopped());
    platform::SettingsStore& store = model->settings().defaults();
    // Page 3 is stored before the tour is shown.
    store.setValue(WindowManager::onboardingStepKey, qlonglong(3));
    manager->showOnboarding(false);
    EXPECT_EQ(store.value(WindowManager::onboardingStepKey), QVariant(qlonglong(3)))
        << "resumed where it was";
    manager->onboardingWindow()->close();
    letClosedWindowsGo();

    manager->showOnboarding(true);
    EXPECT_EQ(store.value(WindowManager::onboardingStepKey), QVariant(qlonglong(0)));
    QWidget* tour = manager->onboardingWindow();
    ASSERT_NE(tour, nullptr);
    store.setValue(WindowManager::onboardingStepKey, qlonglong(4));
    // The open window is reused, and the page set while it was open stays.
    manager->showOnboarding(true);
    EXPECT_EQ(manager->onboardingWindow(), tour);
    EXPECT_EQ(store.value(WindowManager::onboardingStepKey), QVariant(qlonglong(4)))
        << "an open tour keeps its page";

    // Finishing: the tour is done, and recording starts.
    finishTour();
    letClosedWindowsGo();
    EXPECT_EQ(manager->onboardingWindow(), nullptr);
    EXPECT_TRUE(model->settings().onboardingCompleted());
    EXPECT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
}

// Closing the main window deletes it, calls onMainWindowClosed once and drops its picture
// decoders. Its frame is stored, and the next main window is a new one.
TEST_F(WindowManagerTest, AClosedMainWindowGoesWithItsPicturesAndTheNextOneIsBuiltAnew) {
    open().showMainWindow();
    // The application keeps running with no window open.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "the app outlives its last window";
    int closings = 0;
    manager->onMainWindowClosed = [&] { ++closings; };
    QPointer<MainWindow> first = manager->mainWindow();
    model->setSection(AppModel::Section::resources);
    FrameImageLoader& loader = model->imageLoader();
    // The decoder handle for a segment before the close; after it, asking again gives a different
    // one.
    const auto decoder = loader.generator("segment.mp4", FrameImageLoader::Size::full, false);
    first->close();
    letClosedWindowsGo();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(manager->mainWindow(), nullptr);
    EXPECT_EQ(closings, 1) << "the user's close is told";
    EXPECT_TRUE(eventually([&] {
        return loader.generator("segment.mp4", FrameImageLoader::Size::full, false) != decoder;
    })) << "the closed window's decoders and pictures are dropped";
    // The closed window's frame is kept in the defaults under the manager's key.
    EXPECT_TRUE(model->settings().defaults().value(WindowManager::mainWindowFrameKey).isValid());

    manager->showMainWindow();
    ASSERT_NE(manager->mainWindow(), nullptr);
    // The test's screen (800 x 600) is smaller than the window can be, so the kept frame is fitted to
    // it; that a moved window comes back where it was is shown on a real screen (ApplicationTest).
    EXPECT_EQ(manager->mainWindow()->windowTitle(), "Resources — Vesperline") << "the section is the model's";
    // Destroying the manager closes its window without counting as a close by the user.
    manager.reset();
    EXPECT_EQ(closings, 1) << "the application's own end closes no window by the user";
}

// onMainWindowDrawn fires once for each newly built window, after its first exposure, not when the
// call to show it returns.
TEST_F(WindowManagerTest, EachNewMainWindowTellsOnceWhenItsFirstFrameIsOnScreen) {
    open();
    int drawn = 0;
    manager->onMainWindowDrawn = [&] { ++drawn; };
    manager->showMainWindow();
    EXPECT_EQ(drawn, 0) << "not before the window was exposed";
    ASSERT_TRUE(eventually([&] { return drawn == 1; }));
    // Hiding and showing the same window does not fire again.
    manager->mainWindow()->hide();
    manager->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager->mainWindow()));
    // Delivers queued calls, so a late second notice would already have been counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(drawn, 1) << "the same window shown again";
    manager->mainWindow()->close();
    letClosedWindowsGo();
    manager->showMainWindow();
    EXPECT_TRUE(eventually([&] { return drawn == 2; })) << "a window built anew";
}

// The frame is shrunk to the free area and then moved inside it. For example, 920 x 620 at (600,
// 900) in 1080 x 1000 moves to (1080 - 920, 1000 - 620) = (160, 380). With an empty free area the
// frame is kept as it was.
TEST(WindowPlacementTest, AFrameShrinksToTheFreeAreaAndMovesIntoIt) {
    const QRect narrow(0, 0, 1080, 1000);
    const QRect secondMonitor(1920, 0, 1280, 1024);
    const struct {
        const char* name;
        QRect frame;
        QRect available;
        QRect fitted;
    } cases[] = {
        {"inside stays", {100, 80, 900, 600}, narrow, {100, 80, 900, 600}},
        {"off the left edge", {-118, 40, 920, 620}, narrow, {0, 40, 920, 620}},
        {"wider than the screen", {-60, 20, 1200, 780}, narrow, {0, 20, 1080, 780}},
        {"taller too", {10, 10, 1200, 1300}, narrow, {0, 0, 1080, 1000}},
        {"past the right edge", {600, 900, 920, 620}, narrow, {160, 380, 920, 620}},
        {"on a second monitor", {1800, 100, 920, 620}, secondMonitor, {1920, 100, 920, 620}},
        {"no free area known", {-118, 40, 920, 620}, QRect(), {-118, 40, 920, 620}},
        {"larger both ways, low on the screen",
         {-40, 700, 1200, 780},
         QRect(0, 0, 1080, 600),
         {0, 0, 1080, 600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowPlacement::fitted(c.frame, c.available), c.fitted) << c.name;
    }
}

// A window both maximised and minimised is restored, still maximised, and the same window is
// reused.
TEST_F(WindowManagerTest, AMinimisedMainWindowComesBackAsItWas) {
    open().showMainWindow();
    MainWindow* window = manager->mainWindow();
    window->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    manager->showMainWindow();
    EXPECT_EQ(manager->mainWindow(), window) << "the open window is brought forward, not built again";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isMaximized());
}

// The main window's pulse ring stops while the fake desktop reports the window covered and resumes
// when it is uncovered. Only open windows are followed.
TEST_F(WindowManagerTest, TheMainWindowsPulseRestsWhileTheDesktopSaysItIsCovered) {
    completeOnboarding();
    open().showMainWindow();
    MainWindow& window = *manager->mainWindow();
    // The window the user works in (the fake desktop activates nothing).
    QApplication::setActiveWindow(&window);
    const std::uintptr_t id = window.winId();
    auto* ring = window.findChild<PulseRing*>("pulseRing");
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(eventually([&] { return ring->animating(); })) << "recording";
    // The ring's drawings are recorded as pixel puts onto the window's id.
    ASSERT_FALSE(pixels.puts.empty()) << "the ring is put straight onto the window";
    EXPECT_EQ(pixels.puts.back().window, id);

    ASSERT_TRUE(occlusion.setCovered(id, true));
    EXPECT_FALSE(ring->animating());
    const std::size_t puts = pixels.puts.size();
    ASSERT_TRUE(occlusion.setCovered(id, false));
    EXPECT_TRUE(ring->animating());
    // Uncovered, the ring draws again, adding new puts.
    EXPECT_GT(pixels.puts.size(), puts);

    window.close();
    letClosedWindowsGo();
    // After the close and deferred delete, the old id is no longer followed.
    EXPECT_EQ(occlusion.followed.count(id), 0u) << "a closed window is no longer followed";
    // The next window is followed from its opening.
    manager->showMainWindow();
    EXPECT_EQ(occlusion.followed.count(manager->mainWindow()->winId()), 1u);
}

} // namespace
} // namespace vesperline::testing
