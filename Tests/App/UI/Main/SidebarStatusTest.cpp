// The status block at the foot of the main window's sidebar: what the recorder does, today's count,
// and the pause menu and resume button, which call the app model's own pause and resume; without a
// tray, also what the tray's popover offers.
#include "UI/Main/SidebarStatus.h"

#include "Storage/MemoryStore.h"
#include "Support/FailingWrites.h"
#include "Support/Moment.h"
#include "Support/ViewPictures.h"
#include "UI/Shared/StatusDot.h"
#include "WindowsFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace vesperline::testing {
namespace {

using Control = SidebarStatus::Control;

// The choice depends on the recorder's status and the stored pause end. A paused status always
// offers "resume", whatever the end. A stored end later than now offers it too, even while the
// recorder still says recording; now + 1 is enough, while an end equal to now counts as over.
// Locked offers "resume" only with a pause until resumed stored. Stopped, asleep and needing
// permission offer nothing.
TEST(SidebarStatusControlTest, APauseOffersResumeRecordingThePauseMenuAndAnythingElseNothing) {
    // A fixed clock, so each case's end can be written relative to it; for example, now + 900 lies
    // fifteen minutes ahead.
    constexpr ostrel::Time now = 1'741'330'800;
    struct Case {
        const char* name;
        RecorderStatus status;
        std::optional<ostrel::Time> pausedUntil;
        Control control;
    };
    const Case cases[] = {
        {"recording", RecorderStatus::recording(false), std::nullopt, Control::pauseMenu},
        {"recording text only", RecorderStatus::recording(true), std::nullopt, Control::pauseMenu},
        {"a pause that ended, not yet cleared", RecorderStatus::recording(false), now, Control::pauseMenu},
        {"paused with a stored end", RecorderStatus::paused(), now + 900, Control::resume},
        {"paused for a reason of the recorder's own", RecorderStatus::paused(), std::nullopt,
         Control::resume},
        {"locked during a pause until resumed", RecorderStatus::locked(), AppModel::pausedUntilResumed,
         Control::resume},
        {"recording before the pause's status arrives", RecorderStatus::recording(false), now + 1,
         Control::resume},
        {"stopped", RecorderStatus::stopped(), std::nullopt, Control::none},
        {"locked", RecorderStatus::locked(), std::nullopt, Control::none},
        {"asleep", RecorderStatus::asleep(), std::nullopt, Control::none},
        {"needs permission", RecorderStatus::needsPermission(), std::nullopt, Control::none},
    };
    // Each failure is labelled with its case's name, so one run reports every case that disagrees.
    for (const Case& c : cases) {
        EXPECT_EQ(SidebarStatus::control(c.status, c.pausedUntil, now), c.control) << c.name;
    }
}

// Builds a sidebar status block over the fixture's model, already recording, at the sidebar's
// width of 220.
class SidebarStatusTest : public WindowsFixture {
  protected:
    // Onboarding is completed before launch so that the recorder starts. The block is built only
    // once the model reports recording(false), so every test starts from the "Recording" state.
    void SetUp() override {
        completeOnboarding();
        launch();
        ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
        status = std::make_unique<SidebarStatus>(*model);
        // The height comes from the block's own size hint at this width, as a layout would give
        // it.
        status->resize(220, status->sizeHint().height());
        status->show();
    }

    // Looks up a descendant of the block by type and object name and dereferences it; every name
    // these tests use has to exist in the block.
    template <typename T> T& child(const char* name) { return *status->findChild<T*>(name); }
    QString text(const char* name) { return child<QLabel>(name).text(); }
    // Qt's isVisible is true only when the widget and all its ancestors are shown; the block
    // itself is shown in SetUp.
    bool shown(const char* name) { return child<QWidget>(name).isVisible(); }

    std::unique_ptr<SidebarStatus> status;
};

// Each round starts from recording and ends with "Resume", so the three choices run one after
// another on the same block and model.
TEST_F(SidebarStatusTest, EachPauseChoiceCallsTheModelOnceAndResumeEndsIt) {
    struct Choice {
        const char* title;
        ostrel::Time end;
    };
    const Choice choices[] = {
        {"For 15 minutes", friday + 900},
        {"For 1 hour", friday + 3600},
        {"Until I resume", AppModel::pausedUntilResumed},
    };
    // The same dot widget serves every round; only its colour and pulse change.
    auto& dot = child<StatusDot>("statusDot");
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.title);
        // The recording state that each round must begin from: status line, pause menu rather than
        // resume, and a pulsing green dot.
        EXPECT_EQ(text("statusLine"), "Recording");
        EXPECT_TRUE(shown("pauseMenu"));
        EXPECT_FALSE(shown("resumeButton"));
        EXPECT_TRUE(dot.pulsing());
        EXPECT_EQ(dot.fillColor(), Theme::green.resolved(dot.palette()));

        QMenu* menu = child<QToolButton>("pauseMenu").menu();
        const QList<QAction*> items = menu->actions();
        // Asserted first, so a shorter list stops the test before items[2] is read.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "For 15 minutes");
        EXPECT_EQ(items[1]->text(), "For 1 hour");
        EXPECT_EQ(items[2]->text(), "Until I resume");
        // Counts the settings' pausedUntilChanged signals, so a choice that stored its pause twice
        // would show up as two.
        QSignalSpy stored(&model->settings(), &AppSettings::pausedUntilChanged);
        // The title is looked up in the menu, not taken by position; the three titles were checked
        // just above, so the search finds one.
        const auto picked = std::find_if(items.begin(), items.end(),
                                         [&](QAction* item) { return item->text() == choice.title; });
        (*picked)->trigger();
        EXPECT_EQ(stored.count(), 1) << "one pause per choice";
        EXPECT_EQ(model->settings().pausedUntil(), choice.end);
        // "Resume" at once, before the recorder reports the pause.
        EXPECT_TRUE(shown("resumeButton"));
        EXPECT_FALSE(shown("pauseMenu"));
        // The status line and reason follow only the recorder's report, unlike the button swap
        // checked above.
        ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::paused(); }));
        EXPECT_EQ(text("statusLine"), "Paused");
        // The reason line shows the model's own pause text; value() throws and fails the test if
        // the model has none.
        EXPECT_EQ(text("reasonLine"), model->pauseText().value());
        EXPECT_TRUE(shown("reasonLine"));
        EXPECT_FALSE(dot.pulsing());
        EXPECT_EQ(dot.fillColor(), QColor(Theme::gray));

        // Resume clears the stored end at once, checked straight after the click. The recorder's
        // return to recording is waited for, and only then does the pause menu come back.
        QTest::mouseClick(&child<QToolButton>("resumeButton"), Qt::LeftButton);
        EXPECT_FALSE(model->settings().pausedUntil().has_value());
        ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
        EXPECT_TRUE(shown("pauseMenu"));
        EXPECT_FALSE(shown("reasonLine"));
    }
}

// Quit goes through model->terminate, which is replaced here by a counter so that the click can be
// counted.
TEST_F(SidebarStatusTest, QuitIsAlwaysOfferedAndEndsTheAppThroughTheModel) {
    int quits = 0;
    model->terminate = [&] { ++quits; };
    auto& quit = child<QToolButton>("quitButton");
    EXPECT_EQ(quit.accessibleName(), "Quit Vesperline");
    EXPECT_TRUE(quit.isVisible());
    // A pause until resumed is stored, to show that the quit button stays while paused.
    model->pause(AppModel::PauseOption::untilResumed());
    ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::paused(); }));
    EXPECT_TRUE(quit.isVisible()) << "also while paused";
    QTest::mouseClick(&quit, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
}

// The count comes from the frames the memory holds for today, not from the day's statistics.
TEST_F(SidebarStatusTest, CountsTodaysMomentsTheMemoryHoldsThroughKeepingAndForgetting) {
    EXPECT_EQ(text("momentsToday"), "0 moments today");
    model->hub().sync([&](ostrel::MemoryStore& store) {
        // The day's running total of saves says nothing of what is still there.
        store.addStats(ostrel::MemoryStore::dayKey(friday), ostrel::StatsDelta{.framesSaved = 35});
        // A moment a day earlier belongs to yesterday and is not counted.
        store.insertFrame(testsupport::Moment(friday - 86400).lines({"yesterday"}));
        // Nine moments an hour before friday, a second apart, make today's count 9. The 35 saves
        // in the day's statistics do not change it.
        for (int i = 0; i < 9; ++i) {
            store.insertFrame(testsupport::Moment(friday - 3600 + i).lines({"today"}));
        }
    });
    // Makes the model read the statistics again, which brings the nine stored moments into the
    // label.
    model->refreshStats();
    EXPECT_TRUE(eventually([&] { return text("momentsToday") == "9 moments today"; }));

    // A moment kept counts at once, before the statistics are read again.
    recordTheEditor();
    ASSERT_TRUE(saveAMoment(80));
    EXPECT_TRUE(eventually([&] { return text("momentsToday") == "10 moments today"; }));
    ASSERT_TRUE(saveAMoment(160));
    EXPECT_TRUE(eventually([&] { return text("momentsToday") == "11 moments today"; }));
    // Sized as the sidebar's layout would give it before the picture is taken.
    status->resize(220, status->heightForWidth(220));
    EXPECT_TRUE(testsupport::savePictures(*status, "sidebar-status-count"));

    bool forgotten = false;
    // The callback receives whether anything was deleted; the test waits until that is true.
    model->forget(AppModel::ForgetOption::lastMinutes(5), [&](bool deleted) { forgotten = deleted; });
    ASSERT_TRUE(eventually([&] { return forgotten; }));
    // Nine of the eleven lie an hour back, outside the last five minutes, so 11 becomes 9.
    EXPECT_TRUE(eventually([&] { return text("momentsToday") == "9 moments today"; }))
        << "the two kept a moment ago are gone";
    // Forgetting today removes the remaining nine; no callback is needed, since the label is
    // awaited instead.
    model->forget(AppModel::ForgetOption::today(), {});
    EXPECT_TRUE(eventually([&] { return text("momentsToday") == "0 moments today"; }));
}

// The status line's height is capped at two line spacings of its own font, and the cap follows the
// application's font when it changes.
TEST_F(SidebarStatusTest, TheStatusLineKeepsToTwoLinesInTheApplicationsFont) {
    auto& line = child<QLabel>("statusLine");
    EXPECT_EQ(line.maximumHeight(), line.fontMetrics().lineSpacing() * 2);
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 2);
    QApplication::setFont(larger);
    // Lets the font change reach the label before its cap is read.
    QApplication::processEvents();
    const int cap = line.maximumHeight();
    QApplication::setFont(before);
    QApplication::processEvents();
    // The cap under the doubled font is larger. Once the font is restored, the cap returns to
    // exactly two of the original line spacings rather than keeping the larger one.
    EXPECT_GT(cap, line.maximumHeight());
    EXPECT_EQ(line.maximumHeight(), line.fontMetrics().lineSpacing() * 2);
}

// Neither moments nor pictures can be saved here: the disk is below the threshold and the database
// refuses writes. The unsaved moments are named first, and the pictures once moments save again.
TEST_F(SidebarStatusTest, SaysWhenMomentsOrPicturesAreNotSavedAndWhyUntilSavingWorksAgain) {
    auto& dot = child<StatusDot>("statusDot");
    freeBytes = SegmentManager::lowDiskThreshold - 1; // no segment opens
    recordTheEditor();
    model->hub().sync([](ostrel::MemoryStore& store) {
        // Makes the memory's database read-only, so saving moments fails as well as opening
        // segments.
        testsupport::failWrites(store.db(), testsupport::WriteFailure::readOnly);
    });
    // Frames are delivered until the model reports the data folder as not writable.
    ASSERT_TRUE(deliverUntil(60, [&] { return model->savingIssue() == SavingIssue::notWritable; }));
    EXPECT_EQ(text("statusLine"), "Moments are not being saved");
    EXPECT_EQ(text("reasonLine"), "The data folder cannot be written: saving goes on once it can")
        << "what is not saved at all comes first";
    EXPECT_TRUE(shown("reasonLine"));
    EXPECT_FALSE(dot.pulsing());
    // Red and still while nothing is being saved.
    EXPECT_EQ(dot.fillColor(), QColor(Theme::red));
    status->resize(220, status->heightForWidth(220)); // as the sidebar's layout gives it
    EXPECT_TRUE(testsupport::savePictures(*status, "sidebar-status-not-saving"));

    // Writes work again; the disk stays nearly full, so only pictures remain paused.
    model->hub().sync([](ostrel::MemoryStore& store) { testsupport::failWrites(store.db(), std::nullopt); });
    // One saved moment is enough for the status line to read "Recording" again, with the pictures'
    // reason kept below it.
    ASSERT_TRUE(saveAMoment(120));
    EXPECT_EQ(text("statusLine"), "Recording");
    EXPECT_EQ(text("reasonLine"), "Pictures paused: the disk is nearly full");
    EXPECT_TRUE(dot.pulsing());
    status->resize(220, status->heightForWidth(220));
    EXPECT_TRUE(testsupport::savePictures(*status, "sidebar-status-pictures-paused"));
}

// Each entry of a menu as "title" or "title<TAB>shortcut"; a separator is "-".
QStringList entries(const QMenu& menu) {
    QStringList found;
    for (const QAction* action : menu.actions()) {
        // The platform's own text for the shortcut; an empty string means the action has none.
        const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
        // Separators come first, since they carry no title; after that, a title alone, or a title,
        // a tab and its shortcut.
        found << (action->isSeparator() ? QStringLiteral("-")
                  : shortcut.isEmpty()  ? action->text()
                                        : action->text() + '\t' + shortcut);
    }
    return found;
}

// Hiding the tray swaps the quit button for a status menu holding what the tray's popover offers.
// The pause menu also gains "Until tomorrow morning" and a separator.
TEST_F(SidebarStatusTest, WithoutATrayItOffersWhatThePopoverDoesWithTheShortcuts) {
    int quits = 0;
    model->terminate = [&] { ++quits; };
    // With the tray shown: quit is shown, there is no status menu, and the pause menu has its
    // three plain entries.
    EXPECT_TRUE(shown("quitButton"));
    EXPECT_FALSE(shown("statusMenuButton"));
    EXPECT_EQ(entries(*child<QToolButton>("pauseMenu").menu()),
              QStringList({"For 15 minutes", "For 1 hour", "Until I resume"}));

    // Switching the tray off changes the block without building it again.
    model->setTrayShown(false);
    EXPECT_FALSE(shown("quitButton"));
    ASSERT_TRUE(shown("statusMenuButton"));
    QMenu& pause = *child<QToolButton>("pauseMenu").menu();
    EXPECT_EQ(entries(pause),
              QStringList({"For 15 minutes", "For 1 hour", "Until tomorrow morning", "-", "Until I resume"}));
    QMenu& menu = *child<QToolButton>("statusMenuButton").menu();
    EXPECT_EQ(entries(menu), QStringList({"Forget", "-", "Settings…\tCtrl+,", "How It Works", "-",
                                          "Quit Vesperline\tCtrl+Q"}));
    // The "Forget" entry, the first of the status menu, carries its own submenu.
    QMenu& forget = *menu.actions().at(0)->menu();
    EXPECT_EQ(entries(forget), QStringList({"Last 5 minutes", "Last 15 minutes", "Last hour", "Today"}));

    // Entry 2 is Settings and entry 3 How It Works; entry 1 is a separator.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(windows.settingsOpens, 1);
    menu.actions().at(3)->trigger();
    // The recorded true means the tour was asked to start from its first page.
    EXPECT_EQ(windows.tours, std::vector<bool>{true}) << "How It Works starts the tour afresh";

    // Forgetting asks first, as the popover does; "Cancel" keeps everything.
    recordTheEditor();
    ASSERT_TRUE(saveAMoment(90));
    // Finds the forget question among the visible top-level widgets by its object name.
    // qobject_cast gives null if that widget is not a message box.
    const auto question = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "forgetQuestion" && widget->isVisible()) {
                return qobject_cast<QMessageBox*>(widget);
            }
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    // The first round cancels and the second confirms, both against the one moment saved above.
    for (const bool confirm : {false, true}) {
        // Entry 1 of the forget submenu is "Last 15 minutes", which covers the moment just saved.
        forget.actions().at(1)->trigger();
        QMessageBox* box = question();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->text().startsWith("Delete everything recorded in the last 15"))
            << box->text().toStdString();
        EXPECT_TRUE(box->text().endsWith(
            "? This can't be undone. What's on screen now isn't recorded again until it changes."))
            << box->text().toStdString();
        ASSERT_TRUE(box->defaultButton());
        // Cancel is the default button, so pressing Return dismisses the question without
        // deleting.
        EXPECT_EQ(box->defaultButton()->text(), "Cancel") << "Return never deletes";
        EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
            << "a question has no minimise or maximise button";
        if (!confirm) {
            EXPECT_TRUE(testsupport::savePictures(*box, "sidebar-status-forget-question"));
        }
        // Clicks the button whose text matches this round's answer.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == (confirm ? "Delete" : "Cancel")) {
                button->click();
            }
        }
        if (confirm) {
            EXPECT_TRUE(eventually([&] { return !model->lastSaved(); })) << "the moment is forgotten";
        } else {
            // Runs any queued work before checking, so a deletion that was wrongly queued would
            // already have happened.
            drain();
            EXPECT_TRUE(model->lastSaved().has_value()) << "cancelled: nothing forgotten";
        }
    }

    // Entry 5 is Quit, which reaches the model's terminate exactly once.
    menu.actions().at(5)->trigger();
    EXPECT_EQ(quits, 1);

    // The menus as they open, light and dark.
    status->resize(220, status->heightForWidth(220));
    EXPECT_TRUE(testsupport::savePictures(*status, "sidebar-status-no-tray"));
    // Each menu is popped up at the block's bottom-left corner, pictured and hidden again before
    // the next one.
    for (auto [shownMenu, name] : {std::pair<QMenu*, const char*>{&menu, "sidebar-status-menu-no-tray"},
                                   {&pause, "sidebar-status-pause-no-tray"}}) {
        shownMenu->popup(status->mapToGlobal(QPoint(0, status->height())));
        EXPECT_TRUE(testsupport::savePictures(*shownMenu, name));
        shownMenu->hide();
    }
}

// Pictures of the block while recording and while paused for an hour.
TEST_F(SidebarStatusTest, Pictures) {
    EXPECT_TRUE(testsupport::savePictures(*status, "sidebar-status-recording"));
    // A one-hour pause through the model directly, not through the menu.
    model->pause(AppModel::PauseOption::forMinutes(60));
    ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::paused(); }));
    EXPECT_TRUE(testsupport::savePictures(*status, "sidebar-status-paused"));
}

} // namespace
} // namespace vesperline::testing
