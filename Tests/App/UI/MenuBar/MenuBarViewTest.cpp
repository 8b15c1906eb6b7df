// The tray popover over the real model: what it shows of it and what its controls ask of it.
#include "UI/MenuBar/MenuBarView.h"

#include "App/Model/AppModelFixture.h"
#include "App/Model/ScriptedPrompt.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "Support/ClippedText.h"
#include "Support/FailingWrites.h"
#include "Support/Moment.h"
#include "Support/ViewPictures.h"
#include "UI/MenuBar/MenuButton.h"
#include "UI/MenuBar/MenuRow.h"
#include "UI/MenuBar/Metric.h"
#include "UI/Settings/SymbolText.h"
#include "UI/Shared/ActivityIndicator.h"
#include "UI/Shared/ElidedLabel.h"
#include "UI/Shared/StatusDot.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeZone>

namespace vesperline::testing {
namespace {

// Builds popovers over the fixture's model, counting quits and noting at each close how many
// requests had been made, so tests can tell whether the popover closed before or after it acted.
class MenuBarViewTest : public AppModelFixture {
  protected:
    std::unique_ptr<MenuBarView> makeView() {
        // The quit service only counts, so clicking "quit" never ends the test process.
        MenuBarController::Services controller{[this] { ++quits; }};
        auto view = std::make_unique<MenuBarView>(*model, MenuBarView::Services{controller, applications},
                                                  [this] { closes.push_back(requests()); });
        // Showing the view and processing events lets layout and visibility settle before tests
        // ask shown() or read labels.
        view->show();
        QApplication::processEvents();
        return view;
    }
    // Everything the popover asked of the windows and the application so far.
    int requests() const {
        // Sums every counter, so each control that asks something of the windows or the
        // application raises the total by exactly one; tour requests count by their entries.
        return windows.opens + windows.settingsOpens + windows.toggles + int(windows.tours.size()) + quits;
    }
    template <typename T = QWidget> static T* child(const QWidget& parent, const char* name) {
        T* found = parent.findChild<T*>(name);
        // A missing child records a failure but still returns null; click() checks for that before
        // using it.
        EXPECT_TRUE(found) << "no " << name;
        return found;
    }
    static bool shown(const QWidget& parent, const char* name) {
        const QWidget* found = parent.findChild<QWidget*>(name);
        // isVisibleTo judges visibility relative to the popover itself, so a child counts as shown
        // only if nothing between it and the popover is hidden.
        return found && found->isVisibleTo(&parent);
    }
    static void click(const QWidget& parent, const char* name) {
        if (auto* button = child<QAbstractButton>(parent, name)) {
            // Clicks the centre of the button's own rect so the press and release land inside it.
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
    }
    // Pops up the menu of a menu button and lists its entries ("" for a separator).
    static QStringList menuEntries(const QWidget& parent, const char* name) {
        auto* button = child<MenuButton>(parent, name);
        button->showMenu();
        QStringList entries;
        // The menu exists only after showMenu(), so openMenu() is read after popping it up;
        // entries keep the menu's order.
        for (QAction* action : button->openMenu()->actions()) {
            entries << (action->isSeparator() ? QString() : action->text());
        }
        return entries;
    }
    static void choose(const QWidget& parent, const char* name, const QString& entry) {
        auto* button = child<MenuButton>(parent, name);
        button->showMenu();
        for (QAction* action : button->openMenu()->actions()) {
            // Every action whose text matches is triggered, and the menu is closed afterwards so
            // it does not stay open into the next choice.
            if (action->text() == entry) {
                action->trigger();
            }
        }
        button->openMenu()->close();
    }
    void recordingSetUp() {
        // Onboarding is completed before launch so the model goes straight to recording; the wait
        // fails the test if recording(false) never comes.
        completeOnboarding();
        launch();
        ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
    }

    // Stores moments of the editor at `times`.
    void storeMoments(const std::vector<ostrel::Time>& times) {
        // All the moments are inserted in one synchronous call on the store, so they exist before
        // the next line runs.
        model->hub().sync([&](ostrel::MemoryStore& store) {
            for (const ostrel::Time at : times) {
                store.insertFrame(testsupport::Moment(at).app("org.example.editor").lines({"x"}));
            }
        });
    }
    std::int64_t moments() {
        return model->hub()
            .readSync([](ostrel::MemoryStore& store) {
                // value_or(-1) gives -1 when the read yields nothing, which no real count can
                // equal.
                return store.db().scalarInt("SELECT COUNT(*) FROM frames");
            })
            .value_or(-1);
    }

    platform::FakeInstalledApplications applications;
    // For each time the popover was closed: how many requests had been made by then.
    std::vector<int> closes;
    int quits = 0;
};

TEST_F(MenuBarViewTest, ThePauseMenuPausesTheModelAndResumeEndsThePause) {
    recordingSetUp();
    auto view = makeView();
    EXPECT_TRUE(child(*view, "pause")->isEnabled());
    EXPECT_FALSE(shown(*view, "resume"));
    EXPECT_EQ(menuEntries(*view, "pause"),
              (QStringList{"For 15 minutes", "For 1 hour", "Until tomorrow morning", "", "Until I resume"}));
    struct Case {
        const char* entry;
        AppModel::PauseOption option;
    };
    const Case cases[] = {
        {"For 15 minutes", AppModel::PauseOption::forMinutes(15)},
        {"For 1 hour", AppModel::PauseOption::forMinutes(60)},
        {"Until tomorrow morning", AppModel::PauseOption::untilTomorrow()},
        {"Until I resume", AppModel::PauseOption::untilResumed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        choose(*view, "pause", c.entry);
        // The stored end is compared with pauseEnd computed from the same clock and the Istanbul
        // zone, so the menu entry maps to exactly that option.
        EXPECT_EQ(model->settings().pausedUntil(),
                  AppModel::pauseEnd(c.option, clock.now(), QTimeZone("Europe/Istanbul")));
        EXPECT_TRUE(eventually([&] { return model->status() == RecorderStatus::paused(); }));
        EXPECT_TRUE(shown(*view, "resume"));
        EXPECT_FALSE(shown(*view, "pause"));
        // Resuming clears the end and brings recording back, so each pass of the loop starts from
        // the same recording state.
        click(*view, "resume");
        EXPECT_EQ(model->settings().pausedUntil(), std::nullopt);
        EXPECT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
        EXPECT_TRUE(shown(*view, "pause")) << "the pause menu is back once recording goes on";
    }
    EXPECT_TRUE(closes.empty()) << "pausing keeps the popover open";
}

TEST_F(MenuBarViewTest, BeforeTheTourIsDoneThePauseMenuIsOffAndFinishSetupResumesTheTour) {
    launch();
    auto view = makeView();
    EXPECT_EQ(child<ElidedLabel>(*view, "statusText")->text(), "Setup needed");
    EXPECT_FALSE(child(*view, "pause")->isEnabled());
    EXPECT_TRUE(child(*view, "forget")->isEnabled());
    EXPECT_TRUE(shown(*view, "finishSetup"));
    EXPECT_FALSE(shown(*view, "permissionCard"));
    click(*view, "finishSetup");
    // Finishing setup asks for a tour with false, whereas "howItWorks" below asks with true.
    EXPECT_EQ(windows.tours, std::vector<bool>{false}) << "the tour goes on where it was left";
    // The single close saw 0 requests, so the popover closed before the tour was asked for.
    EXPECT_EQ(closes, std::vector<int>{0});

    // Stopped once the tour is done, before recording begins: neither.
    model->settings().setOnboardingCompleted(true);
    EXPECT_FALSE(shown(*view, "finishSetup"));
    EXPECT_TRUE(child(*view, "pause")->isEnabled());
}

TEST_F(MenuBarViewTest, EveryWayOutClosesThePopoverFirst) {
    recordingSetUp();
    auto view = makeView();
    struct Case {
        const char* control;
        std::function<bool()> done;
    };
    // The order matters: opens reaches 1, 2 and 3 over the three open buttons, so the cases must
    // run in this order on one view.
    const Case cases[] = {
        {"openVesperline",
         [&] { return windows.opens == 1 && model->section() == AppModel::Section::search; }},
        {"openTimeline",
         [&] { return windows.opens == 2 && model->section() == AppModel::Section::timeline; }},
        {"openJournal", [&] { return windows.opens == 3 && model->section() == AppModel::Section::journal; }},
        {"howItWorks", [&] { return windows.tours == std::vector<bool>{true}; }},
        {"openSettings", [&] { return windows.settingsOpens == 1; }},
        {"searchField", [&] { return windows.toggles == 1; }},
        {"quit", [&] { return quits == 1; }},
    };
    // expected counts the requests made before each click; the close snapshot must equal it,
    // showing the popover closed before acting, and the total then rises by one.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        click(*view, c.control);
        EXPECT_TRUE(c.done());
        ASSERT_EQ(closes.size(), std::size_t(expected + 1));
        EXPECT_EQ(closes.back(), expected) << "closed before it acted";
        EXPECT_EQ(requests(), ++expected);
    }
    EXPECT_EQ(child<MenuRow>(*view, "openSettings")->shortcut(), "Ctrl+,");
    EXPECT_EQ(child<MenuRow>(*view, "quit")->shortcut(), "Ctrl+Q");
    EXPECT_EQ(child<MenuRow>(*view, "openTimeline")->shortcut(), std::nullopt);

    // Without a window manager the ways into windows only close the popover.
    model->setWindows(nullptr);
    click(*view, "openSettings");
    click(*view, "searchField");
    EXPECT_EQ(closes.size(), std::size(cases) + 2u);
    EXPECT_EQ(requests(), expected);
}

TEST_F(MenuBarViewTest, ForgettingAsksFirstAndDeletesTheChosenRange) {
    recordingSetUp();
    const ostrel::Time now = clock.now();
    // Two moments, two hours and thirty minutes before now; "Last hour" later removes only the
    // second.
    storeMoments({now - 2 * 3600, now - 1800});
    QSignalSpy removals(model.get(), &AppModel::momentsRemoved);
    auto view = makeView();
    EXPECT_FALSE(shown(*view, "confirmation"));
    EXPECT_EQ(menuEntries(*view, "forget"),
              (QStringList{"Last 5 minutes", "Last 15 minutes", "Last hour", "Today"}));
    choose(*view, "forget", "Last 15 minutes");
    EXPECT_TRUE(shown(*view, "confirmation"));
    EXPECT_EQ(child<QLabel>(*view, "question")->text(),
              "Delete everything recorded in the last " + istanbul.duration(900) +
                  "? This can't be undone. What's on screen now isn't recorded again until it changes.");
    // Choosing another range replaces the pending question without deleting anything.
    choose(*view, "forget", "Today");
    EXPECT_EQ(child<QLabel>(*view, "question")->text(),
              "Delete everything recorded today? This can't be undone. What's on screen now isn't recorded "
              "again until it changes.");
    click(*view, "cancelDeletion");
    EXPECT_FALSE(shown(*view, "confirmation"));
    // Counting after drain() means any queued work has run, so the 2 proves cancelling deleted
    // nothing.
    drain();
    EXPECT_EQ(moments(), 2) << "nothing deleted before the confirmation";

    choose(*view, "forget", "Last hour");
    click(*view, "confirmDeletion");
    EXPECT_TRUE(view->controller().deleting());
    EXPECT_TRUE(shown(*view, "deletionSpinner"));
    // While deleting, the confirm button is disabled, so the second click asks for nothing;
    // removals counting 1 below confirms it.
    EXPECT_FALSE(child(*view, "confirmDeletion")->isEnabled());
    click(*view, "confirmDeletion");
    // Cancel hides the card at once; the deletion goes on and ends idle.
    click(*view, "cancelDeletion");
    EXPECT_FALSE(shown(*view, "confirmation"));
    ASSERT_TRUE(eventually([&] { return !view->controller().deleting(); }));
    EXPECT_EQ(view->controller().pendingDeletion(), std::nullopt);
    EXPECT_EQ(moments(), 1) << "the last hour went, the moment before it stayed";
    EXPECT_EQ(removals.count(), 1) << "one deletion at a time";

    // A deletion goes on after the popover that started it went.
    choose(*view, "forget", "Today");
    click(*view, "confirmDeletion");
    // Destroying the view mid-deletion does not call the close callback, which is why closes stays
    // empty at the end.
    view.reset();
    ASSERT_TRUE(eventually([&] { return removals.count() == 2; }));
    EXPECT_EQ(moments(), 0);
    EXPECT_TRUE(closes.empty());
}

TEST_F(MenuBarViewTest, WhileTheAppLockIsOnForgettingDeletesOnlyAfterTheRightPasswordEvenOnceThePopoverWent) {
    PromptLog prompts;
    // A local prompt log replaces the fixture's factory, and the lock is switched on in the
    // defaults before launch reads them.
    passwordPrompt = ScriptedPrompt::factory(prompts);
    defaults->values.insert("appLockEnabled", true);
    recordingSetUp();
    storeMoments({clock.now() - 60});
    ASSERT_EQ(moments(), 1);
    auto view = makeView();

    choose(*view, "forget", "Today");
    // What is recorded while the password is asked for goes too, and the question says so.
    EXPECT_EQ(child<QLabel>(*view, "question")->text(),
              "Delete everything recorded today and what is recorded until you unlock? This can't be undone. "
              "What's on screen now isn't recorded again until it changes.");
    // Confirming asks for the password, with the reason shown, instead of deleting at once.
    click(*view, "confirmDeletion");
    ASSERT_EQ(prompts.asked, 1);
    EXPECT_EQ(prompts.reason, "delete from your screen memory");
    // Cancelling ends the deleting state but keeps the question, so it can be confirmed again
    // below.
    prompts.cancel();
    ASSERT_TRUE(eventually([&] { return !view->controller().deleting(); }));
    drain();
    EXPECT_EQ(moments(), 1) << "a cancelled unlock deletes nothing";
    EXPECT_TRUE(shown(*view, "confirmation")) << "the question stays, to be confirmed again";

    click(*view, "confirmDeletion");
    ASSERT_EQ(prompts.asked, 2) << "asked again";
    // The popover closes as the password dialog takes the keyboard: the request is the model's.
    view.reset();
    QApplication::processEvents();
    prompts.submit(platform::SecretBuffer("wrong"));
    // A wrong password is asked again once rather than failing the request, and the moment
    // survives it.
    ASSERT_TRUE(eventually([&] { return prompts.askedAgain.size() == 1; }));
    drain();
    EXPECT_EQ(moments(), 1) << "a wrong password deletes nothing";
    prompts.submit(platform::SecretBuffer("secret"));
    ASSERT_TRUE(eventually([&] { return moments() == 0; })) << "deleted once unlocked";

    // Within the open period the next deletion asks nothing.
    storeMoments({clock.now() - 60});
    // A fresh view, after unlocking: the question drops the "until you unlock" clause and no third
    // prompt is made.
    view = makeView();
    choose(*view, "forget", "Last 5 minutes");
    EXPECT_EQ(child<QLabel>(*view, "question")->text(),
              "Delete everything recorded in the last " + istanbul.duration(300) +
                  "? This can't be undone. What's on screen now isn't recorded again until it changes.")
        << "unlocked, it deletes at once";
    click(*view, "confirmDeletion");
    ASSERT_TRUE(eventually([&] { return !view->controller().pendingDeletion(); }));
    EXPECT_EQ(moments(), 0);
    EXPECT_EQ(prompts.asked, 2);
}

TEST_F(MenuBarViewTest, ShowsTheFiguresTheShortcutAndTheFinds) {
    recordingSetUp();
    auto view = makeView();
    // The figures are read from the model and formatted with the Istanbul format, so only the
    // wiring is tested.
    EXPECT_EQ(child<Metric>(*view, "momentsMetric")->value(), QString::number(model->momentsToday()));
    EXPECT_EQ(child<Metric>(*view, "diskMetric")->value(), istanbul.bytes(model->storage().totalBytes()));
    EXPECT_EQ(child<Metric>(*view, "energyMetric")->caption(), "energy today");
    // The colour is resolved against the view's palette, since the dot holds a resolved colour.
    EXPECT_EQ(child<StatusDot>(*view, "statusDot")->fillColor(), Theme::mint.ink.resolved(view->palette()));
    EXPECT_TRUE(child<StatusDot>(*view, "statusDot")->pulsing());

    ASSERT_TRUE(shown(*view, "shortcutHint"));
    EXPECT_EQ(child(*view, "shortcutHint")->findChild<QLabel*>()->text(), "Shift+Super+Space");
    // Turning the hot key off hides the hint on the open view without rebuilding it.
    model->settings().setHotKeyEnabled(false);
    EXPECT_FALSE(shown(*view, "shortcutHint"));

    // The finds line stays hidden until the first recorded find, then counts it.
    EXPECT_FALSE(shown(*view, "finds"));
    model->recordFind();
    ASSERT_TRUE(shown(*view, "finds"));
    EXPECT_EQ(child<SymbolText>(*view, "finds")->label()->text(), "Found what you needed 1 time this month");

    // A pause shows why nothing is kept.
    EXPECT_FALSE(shown(*view, "skipReason"));
    model->pause(AppModel::PauseOption::untilResumed());
    EXPECT_TRUE(shown(*view, "skipReason"));
    EXPECT_EQ(child<SymbolText>(*view, "skipReason")->label()->text(), "Paused until you resume");
}

TEST_F(MenuBarViewTest, WithoutTheScreenThePopoverSaysWhatIsNeeded) {
    recordingSetUp();
    // Waits for the one running stream, withdraws permission and has the system stop it as
    // refused, which moves the model to needsPermission.
    ASSERT_TRUE(eventually([&] { return capture.runningStreams().size() == 1; }));
    capture.setPermission(false);
    capture.runningStreams().at(0)->stopBySystem(
        platform::DisplayStreamError(platform::DisplayStreamError::Kind::permissionDenied, "refused"));
    ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::needsPermission(); }));
    auto view = makeView();
    EXPECT_TRUE(shown(*view, "permissionCard"));
    EXPECT_FALSE(shown(*view, "finishSetup"));
    EXPECT_EQ(child<StatusDot>(*view, "statusDot")->fillColor(), Theme::red);
    EXPECT_FALSE(child<StatusDot>(*view, "statusDot")->pulsing());
    EXPECT_TRUE(testsupport::savePictures(*view, "popover-needs-permission"));
    // An empty list means no text in the popover was clipped in this state.
    EXPECT_EQ(testsupport::clippedTexts(*view), QStringList());
}

TEST_F(MenuBarViewTest, SaysWhenMomentsAreNotSavedAndWhyUntilSavingWorksAgain) {
    recordingSetUp();
    recordTheEditor();
    auto view = makeView();
    model->hub().sync([](ostrel::MemoryStore& store) {
        // Makes the store read-only, then keeps delivering until the model reports notWritable.
        testsupport::failWrites(store.db(), testsupport::WriteFailure::readOnly);
    });
    ASSERT_TRUE(deliverUntil(60, [&] { return model->savingIssue() == SavingIssue::notWritable; }));
    EXPECT_EQ(child<ElidedLabel>(*view, "statusText")->text(), "Moments are not being saved");
    EXPECT_FALSE(child<StatusDot>(*view, "statusDot")->pulsing());
    ASSERT_TRUE(shown(*view, "skipReason"));
    EXPECT_EQ(child<SymbolText>(*view, "skipReason")->label()->text(),
              "The data folder cannot be written: saving goes on once it can");
    EXPECT_FALSE(shown(*view, "lastMoment")) << "the reason is told instead";
    EXPECT_TRUE(testsupport::savePictures(*view, "popover-not-saving"));
    EXPECT_EQ(testsupport::clippedTexts(*view), QStringList());

    // Passing nullopt removes the failure, and one saved moment brings back "Recording" and the
    // pulse.
    model->hub().sync([](ostrel::MemoryStore& store) { testsupport::failWrites(store.db(), std::nullopt); });
    ASSERT_TRUE(saveAMoment(120));
    EXPECT_EQ(child<ElidedLabel>(*view, "statusText")->text(), "Recording");
    EXPECT_TRUE(child<StatusDot>(*view, "statusDot")->pulsing());
    EXPECT_FALSE(shown(*view, "skipReason"));
}

TEST_F(MenuBarViewTest, Pictures) {
    launch();
    {
        auto view = makeView();
        EXPECT_TRUE(testsupport::savePictures(*view, "popover-setup-needed"));
    }
    model->settings().setOnboardingCompleted(true);
    // Clearing the stopped block lets the recorder start now that onboarding is done.
    model->recorder().setBlock(Recorder::Block::stopped, false);
    ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
    model->recordFind();
    recordTheEditor();
    ASSERT_TRUE(saveAMoment(90));
    auto view = makeView();
    ASSERT_TRUE(shown(*view, "lastMoment"));
    // The title after the time comes from the editor's saved moment.
    EXPECT_EQ(child<ElidedLabel>(*view, "lastMomentText")->text(),
              "Last moment " + istanbul.time(model->lastSaved()->timestamp) + " · Draft");
    EXPECT_TRUE(testsupport::savePictures(*view, "popover-recording"));
    EXPECT_EQ(testsupport::clippedTexts(*view), QStringList());
    choose(*view, "forget", "Last 15 minutes");
    EXPECT_TRUE(testsupport::savePictures(*view, "popover-forget-pending"));
    click(*view, "confirmDeletion");
    EXPECT_TRUE(testsupport::savePictures(*view, "popover-forget-running"));
    // Cancelling only hides the card; the deletion started above goes on.
    click(*view, "cancelDeletion");
    model->pause(AppModel::PauseOption::untilTomorrow());
    // While paused, the pause is shown instead of the last moment.
    EXPECT_FALSE(shown(*view, "lastMoment")) << "the pause is told instead";
    EXPECT_TRUE(testsupport::savePictures(*view, "popover-paused"));
}

} // namespace
} // namespace vesperline::testing
