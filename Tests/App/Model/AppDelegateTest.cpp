// The application delegate: the launch with its database recovery, the first window, the commands,
// reopening and the drain at the end.
#include "AppModelFixture.h"

#include "Model/AppDelegate.h"
#include "Platform/Fake/FakeSystemTray.h"
#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"
#include "Storage/SQLiteError.h"
#include "Support/LogCapture.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

namespace vesperline::testing {
namespace {

namespace fs = std::filesystem;

// Answers the alert from a script and writes down what it was asked.
class ScriptedAlert final : public DatabaseAlert {
  public:
    // One call to present, kept as it came, so a test can check each question's kind and wording
    // in the order they were asked.
    struct Question {
        bool damaged;
        QString message;
    };
    // Handed out front first, one per question; once the queue is empty, present answers false.
    std::deque<bool> answers;
    // The entry for a question is added before beforeAnswer runs, so inside the hook asked.size()
    // is the number of the question being answered, counting from 1.
    std::vector<Question> asked;
    // Counted by presentRebuilt, which tests poll to see that the rebuilt notice reached the
    // alert.
    int rebuiltNotices = 0;
    // Runs before each answer: a test can change the world between two questions.
    std::function<void()> beforeAnswer;

    // Records the question, runs the hook, then pops the next answer. Because the record comes
    // first, a hook that checks for two entries acts during the second question, before its answer
    // lets the delegate try again.
    bool present(bool damaged, const QString& message) override {
        asked.push_back({damaged, message});
        if (beforeAnswer) {
            beforeAnswer();
        }
        if (answers.empty()) {
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Counts each notice; the count is incremented before the comparison, so the call returns
    // true.
    bool presentRebuilt(const ostrel::RebuildLosses&) override { return ++rebuiltNotices > 0; }
};

// Builds one delegate on the fixture's data folder, defaults, services and fake windows, with the
// scripted alert and a fake tray whose presence each test sets before and after launch.
class AppDelegateTest : public AppModelFixture {
  protected:
    // The delegate is dropped before the fixture's own tear-down, because its window handle refers
    // to the fixture's FakeWindows and its status items report their destruction into this
    // fixture's counters.
    void TearDown() override {
        delegate.reset();
        AppModelFixture::TearDown();
    }

    // Sets the tray's presence before construction, then replaces any earlier delegate. The window
    // factory wraps the fixture's FakeWindows in a forwarding handle the delegate can own while
    // the counts stay here. The status-item factory returns a bare QObject whose destruction is
    // counted, so statusItemsShown follows each item made and dropped.
    AppDelegate& makeDelegate(bool loginItem = false, bool trayPresent = true) {
        tray.setPresent(trayPresent);
        delegate = std::make_unique<AppDelegate>(AppDelegate::Environment{
            dataFolder.path(), defaults, services(), alert, loginItem,
            [this](AppModel&) { return std::make_unique<WindowsHandle>(windows); },
            [this](AppModel&) {
                ++statusItemsMade;
                auto item = std::make_unique<QObject>();
                QObject::connect(item.get(), &QObject::destroyed, [this] { ++statusItemsDropped; });
                return item;
            },
            tray});
        return *delegate;
    }
    // Items still alive: made 2 and dropped 1 gives 1.
    int statusItemsShown() const { return statusItemsMade - statusItemsDropped; }
    // Launches and waits for the model's start-up work.
    bool launchDelegate() {
        // A refused launch returns before borrowed is set, so borrowed keeps whatever it held
        // before.
        if (!delegate->applicationDidFinishLaunching()) {
            return false;
        }
        // A plain pointer into the delegate's model; tests set it back to nullptr each time they
        // reset the delegate.
        borrowed = delegate->model();
        // The model's start-up work runs on its backlog. An ASSERT_ macro can only be used in a
        // function returning void, so the wait uses EXPECT and the helper still returns true when
        // it times out.
        EXPECT_TRUE(eventually([&] { return !borrowed->backlog().isRunning(); }));
        return true;
    }
    // Sorted so the result does not depend on directory order; iterating a folder that does not
    // exist throws.
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Creates the folder first, since the data folder may not exist yet, and writes under the file
    // name the store opens, so the next launch meets these contents.
    void writeDatabaseFile(const std::string& contents) {
        fs::create_directories(dataFolder.path());
        std::ofstream(dataFolder.path() / ostrel::OstrelPaths::databaseFileName) << contents;
    }

    // The window manager as the delegate owns it: it forwards to the fixture's counting one.
    class WindowsHandle final : public AppWindows {
      public:
        // Keeps a reference only, so the fixture's FakeWindows must outlive the handle; dropping
        // the delegate first in TearDown and in the per-case resets keeps that order.
        explicit WindowsHandle(FakeWindows& inner) : inner_(inner) {}
        void toggleQuickSearch() override { inner_.toggleQuickSearch(); }
        void hideQuickSearch() override { inner_.hideQuickSearch(); }
        void openMain() override { inner_.openMain(); }
        void openSettings() override { inner_.openSettings(); }
        void showOnboarding(bool restart) override { inner_.showOnboarding(restart); }
        bool mainWindowShown() const override { return inner_.mainWindowShown(); }

      private:
        FakeWindows& inner_;
    };

    ScriptedAlert alert;
    platform::FakeSystemTray tray;
    int statusItemsMade = 0;
    int statusItemsDropped = 0;
    std::unique_ptr<AppDelegate> delegate;
};

// Bytes that are not a database make the open fail with a damage error while the delegate is
// built, so no model exists until the alert is answered.
TEST_F(AppDelegateTest, AFileThatIsNoDatabaseIsSetAsideForANewEmptyMemory) {
    writeDatabaseFile(std::string(4096, 'x'));
    makeDelegate();
    EXPECT_FALSE(delegate->model());
    ASSERT_TRUE(delegate->startupError());
    EXPECT_TRUE(StoreHub::isDamage(delegate->startupError()));
    // Accepting sets the file aside and lets the launch go on with a new, empty database.
    alert.answers = {true};
    ASSERT_TRUE(launchDelegate());
    ASSERT_EQ(alert.asked.size(), 1u);
    EXPECT_TRUE(alert.asked[0].damaged);
    EXPECT_EQ(statusItemsMade, 1);

    const std::vector<std::string> files = dataFiles();
    // Only the prefix and the .sqlite suffix are checked, so whatever the delegate puts between
    // them does not matter.
    const auto quarantined = std::find_if(files.begin(), files.end(), [](const std::string& name) {
        return name.starts_with("ostrel-damaged-") && name.ends_with(".sqlite");
    });
    ASSERT_NE(quarantined, files.end()) << "the damaged file stays in the data folder";
    // The set-aside file still has the size that was written, so nothing of it was lost.
    EXPECT_EQ(fs::file_size(dataFolder.path() / *quarantined), 4096u);
    // A frame query over a very wide time range finds nothing in the new database.
    EXPECT_EQ(borrowed->hub().readSync(
                  [](ostrel::MemoryStore& store) { return store.frames(0, 1e12, 10, false).size(); }),
              0u);
    // Reading a meta value shows the model works on the new database rather than on the set-aside
    // file.
    EXPECT_EQ(meta("mcp_enabled"), "0") << "the model runs on the new database";
}

TEST_F(AppDelegateTest, QuittingFromTheAlertEndsBeforeAnythingIsMade) {
    writeDatabaseFile(std::string(4096, 'x'));
    makeDelegate();
    // Quitting from the alert: the launch returns false and no model, window manager or status
    // item is made.
    alert.answers = {false};
    EXPECT_FALSE(delegate->applicationDidFinishLaunching());
    EXPECT_FALSE(delegate->model());
    EXPECT_FALSE(delegate->windowManager());
    EXPECT_EQ(statusItemsMade, 0);
    // The file keeps all 4096 bytes, so the next launch offers the same choice.
    EXPECT_EQ(fs::file_size(dataFolder.path() / ostrel::OstrelPaths::databaseFileName), 4096u)
        << "the file stays for the next launch";
}

// A folder at the database path makes the open fail without damage. The first Try Again fails
// while the folder is still there, which is the one logged reopen failure; the hook removes the
// folder during the second question, so the second Try Again opens the database.
TEST_F(AppDelegateTest, AnErrorThatIsNotDamageIsOfferedAgainUntilItsCauseIsGone) {
    // A folder where the database file should be: opening fails, but nothing is damaged.
    fs::create_directories(dataFolder.path() / ostrel::OstrelPaths::databaseFileName);
    makeDelegate();
    ASSERT_TRUE(delegate->startupError());
    EXPECT_FALSE(StoreHub::isDamage(delegate->startupError()));
    testsupport::LogCapture log;
    alert.answers = {true, true};
    alert.beforeAnswer = [&] {
        if (alert.asked.size() == 2) {
            fs::remove(dataFolder.path() / ostrel::OstrelPaths::databaseFileName);
        }
    };
    ASSERT_TRUE(launchDelegate());
    ASSERT_EQ(alert.asked.size(), 2u) << "each Try Again asks again while the cause remains";
    const QString database =
        QString::fromStdString((dataFolder.path() / ostrel::OstrelPaths::databaseFileName).string());
    for (const ScriptedAlert::Question& question : alert.asked) {
        EXPECT_FALSE(question.damaged);
        // The message names the quoted path and says it is a folder.
        EXPECT_TRUE(question.message.contains("“" + database + "” is a folder"))
            << question.message.toStdString();
        // A message that is not about damage gets Try Again as its first button.
        EXPECT_EQ(DatabaseAlert::texts(false, question.message).firstButton, "Try Again");
    }
    EXPECT_EQ(log.count("Database reopen failed"), 1);
    const std::vector<std::string> files = dataFiles();
    // Without damage, nothing is set aside.
    EXPECT_TRUE(std::none_of(files.begin(), files.end(),
                             [](const std::string& name) { return name.starts_with("ostrel-damaged-"); }));
}

TEST_F(AppDelegateTest, ADatabaseRebuiltWhileTheAppRunsIsToldInTheAlertsNotice) {
    makeDelegate();
    ASSERT_TRUE(launchDelegate());
    // An SQLite error is reported to the hub of a running app; the test then waits for the rebuilt
    // notice.
    borrowed->hub().reportIfDamaged(std::make_exception_ptr(ostrel::SQLiteError(267, "malformed")));
    ASSERT_TRUE(eventually([&] { return alert.rebuiltNotices == 1; }));
    EXPECT_TRUE(alert.asked.empty()) << "nothing is asked when nothing was lost";
}

TEST_F(AppDelegateTest, TheFirstWindowFollowsTheTourAndALoginStart) {
    struct Case {
        const char* name;
        bool onboarded;
        bool loginItem;
        bool tray;
        int mainOpens;
        std::vector<bool> tours;
    };
    // mainOpens counts main-window opens once the queued calls have run, and tours lists the
    // restart flag of each tour shown. With a tray, a login start shows nothing. Without one, the
    // main window opens, since nothing else would show the app. A first run shows only the tour.
    for (const Case& c : std::vector<Case>{
             {"first run", false, false, true, 0, {false}},
             {"ordinary start", true, false, true, 1, {}},
             {"login start", true, true, true, 0, {}},
             {"login start without a tray", true, true, false, 1, {}},
             {"first run without a tray", false, false, false, 0, {false}},
         }) {
        windows.opens = 0;
        windows.tours.clear();
        // Fresh settings for each case, so onboarding completed in an earlier case does not carry
        // over.
        defaults = std::make_shared<platform::MemorySettingsStore>();
        if (c.onboarded) {
            completeOnboarding();
        }
        makeDelegate(c.loginItem, c.tray);
        ASSERT_TRUE(launchDelegate()) << c.name;
        EXPECT_TRUE(alert.asked.empty()) << c.name;
        EXPECT_EQ(borrowed->windows(), delegate->windowManager()) << c.name;
        // The main window is opened through a queued call, so the queued meta-calls are run before
        // counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        EXPECT_EQ(windows.opens, c.mainOpens) << c.name;
        EXPECT_EQ(windows.tours, c.tours) << c.name;
        delegate.reset();
        borrowed = nullptr;
    }
}

TEST_F(AppDelegateTest, WhenTheMainWindowOpensTheBackEndsAndTheTrayIconWaitForItsFirstFrameOrAShortWhile) {
    // Either the first frame comes before backgroundWorkWait runs out or the wait comes alone; in
    // both orders the back ends start and exactly one tray icon is made.
    for (const bool drawn : {true, false}) {
        windows.opens = 0;
        statusItemsMade = 0;
        defaults = std::make_shared<platform::MemorySettingsStore>();
        completeOnboarding();
        const int checks = languageModel.checks();
        makeDelegate();
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        borrowed = delegate->model();
        // Runs every posted event so the main window opens; the checks below show nothing else has
        // started yet.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(windows.opens, 1);
        EXPECT_EQ(languageModel.checks(), checks) << "no availability check before the first frame";
        EXPECT_EQ(borrowed->status(), RecorderStatus::stopped()) << "no recording before the first frame";
        EXPECT_EQ(statusItemsMade, 0) << "no tray icon before the first frame";
        if (drawn) {
            delegate->windowManager()->onMainWindowDrawn();
            EXPECT_EQ(statusItemsMade, 1) << "the tray icon with the first frame";
        }
        // Advancing the fixture's delay clock by the full wait starts the deferred work even after
        // a drawn frame; the count of one afterwards shows the icon is not made twice.
        delays.advance(AppDelegate::backgroundWorkWait);
        EXPECT_TRUE(eventually([&] { return languageModel.checks() > checks; })) << "drawn: " << drawn;
        EXPECT_TRUE(eventually([&] { return borrowed->status() == RecorderStatus::recording(false); }))
            << "drawn: " << drawn;
        EXPECT_EQ(statusItemsMade, 1) << "one tray icon, whether the frame or the wait came first";
        delegate.reset();
        borrowed = nullptr;
    }
}

TEST_F(AppDelegateTest, WithoutATrayTheMainWindowOpensOnceTheTourIsDone) {
    for (const bool tray : {true, false}) {
        windows.opens = 0;
        defaults = std::make_shared<platform::MemorySettingsStore>();
        makeDelegate(false, tray);
        ASSERT_TRUE(launchDelegate());
        borrowed->settings().setOnboardingCompleted(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // With a tray, the icon already shows the app, so finishing the tour opens nothing;
        // without one, the main window opens.
        EXPECT_EQ(windows.opens, tray ? 0 : 1) << "tray: " << tray;
        delegate.reset();
        borrowed = nullptr;
    }
}

TEST_F(AppDelegateTest, ReopeningShowsTheTourUntilItWasCompletedThenTheMainWindow) {
    makeDelegate();
    ASSERT_TRUE(launchDelegate());
    windows.tours.clear();
    // Onboarding is not completed on fresh defaults, so a reopen shows the tour with restart false
    // instead of the main window.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(windows.tours, std::vector<bool>{false});
    EXPECT_EQ(windows.opens, 0);
    borrowed->settings().setOnboardingCompleted(true);
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(windows.opens, 1);
}

TEST_F(AppDelegateTest, TheCommandsReachTheWindowsAndOfferNoUpdates) {
    makeDelegate();
    int quits = 0;
    delegate->model()->terminate = [&] { ++quits; };
    const QList<QAction*>& actions = delegate->commands().actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Settings…");
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions[1]->text(), "How It Works");
    EXPECT_TRUE(actions[1]->shortcut().isEmpty());
    EXPECT_EQ(actions[2]->text(), "Quick Search");
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(actions[3]->text(), "Quit Vesperline");
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Quit is left out of this pass, so the one quit counted later comes from the pass after
    // launch.
    for (QAction* action : actions.mid(0, 3)) {
        action->trigger(); // no window manager yet: nothing happens
    }
    EXPECT_EQ(windows.settingsOpens + windows.toggles + static_cast<int>(windows.tours.size()), 0);

    ASSERT_TRUE(launchDelegate());
    windows.tours.clear();
    for (QAction* action : actions) {
        action->trigger();
    }
    EXPECT_EQ(windows.settingsOpens, 1);
    EXPECT_EQ(windows.tours, std::vector<bool>{true}) << "How It Works starts the tour afresh";
    EXPECT_EQ(windows.toggles, 1);
    EXPECT_EQ(quits, 1) << "Quit goes through the model's quit";

    // The shortcuts work in every window of the application, the tray's popover too, but a menu's
    // actions are its entries.
    QWidget window;
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QWidget popover(nullptr, Qt::Popup);
    QMenu menu;
    // The menu is shown as well, to check that a popup menu does not take the commands as its own
    // entries.
    for (QWidget* shown : {&window, &tool, &popover, static_cast<QWidget*>(&menu)}) {
        shown->show();
    }
    for (QWidget* taking : {&window, &tool, &popover}) {
        // Normal, tool and popup windows carry the same action list in the same order, which is
        // how the shortcuts reach them.
        EXPECT_EQ(taking->actions(), actions) << taking->windowType();
    }
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST_F(AppDelegateTest, ClosingTheMainWindowQuitsWhenThereIsNoTrayAtThatMoment) {
    completeOnboarding();
    struct Case {
        bool trayAtLaunch;
        bool trayAtClose;
    };
    // Only the tray's presence at the moment of closing decides the quit; its presence at launch
    // makes no difference.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        makeDelegate(false, c.trayAtLaunch);
        ASSERT_TRUE(launchDelegate());
        int quits = 0;
        borrowed->terminate = [&] { ++quits; };
        tray.setPresent(c.trayAtClose);
        AppWindows* manager = delegate->windowManager();
        // The close handler is checked before it is called, so a missing handler fails the test
        // instead of being invoked.
        ASSERT_TRUE(manager && manager->onMainWindowClosed);
        manager->onMainWindowClosed();
        EXPECT_EQ(quits, c.trayAtClose ? 0 : 1)
            << "tray at launch " << c.trayAtLaunch << ", at close " << c.trayAtClose;
        delegate.reset();
        borrowed = nullptr;
    }
}

TEST_F(AppDelegateTest, TheStatusItemIsThereWhileTheDesktopHasATray) {
    completeOnboarding();
    // A login start before the panel: the main window opens, as nothing else would show the app.
    makeDelegate(true, false);
    ASSERT_TRUE(launchDelegate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(windows.opens, 1);
    delegate->windowManager()->onMainWindowDrawn();
    EXPECT_EQ(statusItemsShown(), 0) << "no tray, no status item";

    // Each arrival of the tray makes a new status item and each departure drops it: made 2,
    // dropped 1, one shown.
    tray.setPresent(true);
    EXPECT_EQ(statusItemsShown(), 1) << "the panel's tray arrived";
    tray.setPresent(false);
    EXPECT_EQ(statusItemsShown(), 0) << "the tray went";
    tray.setPresent(true);
    EXPECT_EQ(statusItemsShown(), 1) << "and came back";
    EXPECT_EQ(statusItemsMade, 2);
}

TEST_F(AppDelegateTest, ATrayThatStaysAwayWhileNoMainWindowIsOpenBringsTheMainWindowBack) {
    completeOnboarding();
    makeDelegate(true, true); // a login start: the tray icon only
    ASSERT_TRUE(launchDelegate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(windows.opens, 0);
    ASSERT_EQ(statusItemsShown(), 1);

    // A panel that restarts within the wait shows nothing new.
    tray.setPresent(false);
    // Gone for half the wait and then back, so the timer must not open the main window.
    delays.advance(AppDelegate::trayReturnWait / 2);
    tray.setPresent(true);
    // A full wait after the return shows that the earlier timer was cancelled, not merely late.
    delays.advance(AppDelegate::trayReturnWait);
    EXPECT_EQ(windows.opens, 0);

    tray.setPresent(false);
    // Just before the wait runs out nothing opens; the last 0.1 brings the main window.
    delays.advance(AppDelegate::trayReturnWait - 0.1);
    EXPECT_EQ(windows.opens, 0) << "not before the wait";
    delays.advance(0.1);
    EXPECT_EQ(windows.opens, 1);

    // With the main window open, a tray going changes nothing until the window closes.
    tray.setPresent(true);
    tray.setPresent(false);
    // The main window is already open, so a tray that goes away does not open it again.
    delays.advance(AppDelegate::trayReturnWait);
    EXPECT_EQ(windows.opens, 1);
}

TEST_F(AppDelegateTest, EndingDrainsTrackingRecordingAndTheResourceFigures) {
    completeOnboarding();
    makeDelegate(true);
    ASSERT_TRUE(launchDelegate());
    recordTheEditor();
    ASSERT_TRUE(eventually([&] { return borrowed->tracker().current().has_value(); }));
    // One saved moment leaves the recorder with an open segment that the ending must finish.
    ASSERT_TRUE(saveAMoment(40));
    ASSERT_EQ(borrowed->recorder().openSegmentPaths().size(), 1u);

    // The monitor takes its first sample on its own queue once it starts.
    ASSERT_TRUE(eventually([&] { return processResources.samples() >= 1; }));
    // Taken after the first sample, so the check for one more isolates the sample taken at the
    // ending.
    const int samples = processResources.samples();
    delegate->applicationWillTerminate();
    EXPECT_FALSE(borrowed->tracker().isEnabled());
    EXPECT_FALSE(borrowed->tracker().current()) << "the open span was ended";
    EXPECT_TRUE(
        borrowed->hub().readSync([](ostrel::MemoryStore& store) { return store.openSegments(); }).empty())
        << "the recorder finished its segment";
    EXPECT_EQ(processResources.samples(), samples + 1) << "the last resource sample was taken";
    delegate->applicationWillTerminate(); // once only
}

} // namespace
} // namespace vesperline::testing
