// The main window: the sections in the sidebar, the app model's section shown beside them and
// named in the title, each screen built when first shown and kept with its state.
#include "UI/Main/MainWindow.h"

#include "Model/SearchModel.h"
#include "Storage/MemoryStore.h"
#include "Support/Moment.h"
#include "Support/SettledReads.h"
#include "Support/ViewPictures.h"
#include "UI/Ask/AskController.h"
#include "UI/Ask/AskScreen.h"
#include "UI/Ask/SourceRow.h"
#include "UI/Journal/HourChart.h"
#include "UI/Journal/JournalEntryRow.h"
#include "UI/Journal/JournalScreen.h"
#include "UI/Main/SidebarStatus.h"
#include "UI/Moment/MomentDetail.h"
#include "UI/Resources/ResourcesController.h"
#include "UI/Resources/ResourcesScreen.h"
#include "UI/Search/QuickSearchController.h"
#include "UI/Search/ResultList.h"
#include "UI/Search/ResultRow.h"
#include "UI/Search/SearchScreen.h"
#include "UI/Shared/EmptyStateView.h"
#include "UI/Shared/FrameThumbnail.h"
#include "UI/Shared/SidebarList.h"
#include "UI/Timeline/TimelineScreen.h"
#include "WindowsFixture.h"

#include <QChartView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

namespace vesperline::testing {
namespace {

using Section = AppModel::Section;
using testsupport::Moment;

// Before each test, onboarding is finished and the app is opened, so the main window shows the app
// model's sections.
class MainWindowTest : public WindowsFixture {
  protected:
    // completeOnboarding comes before open(), so the app opens past onboarding.
    void SetUp() override {
        completeOnboarding();
        open();
    }

    // showMainWindow runs on every call so the window exists and is shown before any widget is
    // looked up in it.
    MainWindow& window() {
        manager->showMainWindow();
        return *manager->mainWindow();
    }
    // The object name "sectionList" is what ties these tests to the sidebar widget.
    SidebarList& sidebar() { return *window().findChild<SidebarList*>("sectionList"); }
    // The click lands on the centre of the row's rectangle in the viewport, as a user's would,
    // instead of setting the row in code.
    void clickRow(int row) {
        QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {},
                          sidebar().visualItemRect(sidebar().item(row)).center());
    }
    // The class of the screen shown, without its namespace.
    QString shownScreen() {
        // The namespace prefix is removed from the Qt class name so the cases can name screens
        // plainly.
        return QString(window().screen()->metaObject()->className()).remove("vesperline::");
    }
};

// For each section, the row text matches AppModel::title, the row's UserRole holds its symbol
// name, and choosing the section retitles the window, selects the row and shows a visible screen
// of the expected class.
TEST_F(MainWindowTest, EachSectionNamesTheWindowAndShowsItsScreen) {
    EXPECT_EQ(model->section(), Section::search) << "the first window of a launch shows Search";
    struct Case {
        Section section;
        const char* title;
        const char* screen;
        const char* symbol;
    };
    const Case cases[] = {
        {Section::search, "Search — Vesperline", "SearchScreen", "magnifyingglass"},
        {Section::timeline, "Timeline — Vesperline", "TimelineScreen", "clock.arrow.circlepath"},
        {Section::journal, "Journal — Vesperline", "JournalScreen", "calendar.day.timeline.left"},
        {Section::ask, "Ask — Vesperline", "AskScreen", "text.bubble"},
        {Section::resources, "Resources — Vesperline", "ResourcesScreen", "gauge.with.dots.needle.33percent"},
    };
    // The sidebar holds exactly the five sections listed in cases.
    ASSERT_EQ(sidebar().count(), 5);
    for (int row = 0; row < 5; ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(sidebar().item(row)->text(), AppModel::title(c.section));
        EXPECT_EQ(sidebar().item(row)->data(Qt::UserRole).toString(), c.symbol);
        model->setSection(c.section);
        EXPECT_EQ(window().windowTitle(), c.title);
        // The static MainWindow::title gives the same string as the live window's title.
        EXPECT_EQ(MainWindow::title(c.section), c.title);
        EXPECT_EQ(sidebar().currentRow(), row);
        EXPECT_EQ(shownScreen(), c.screen);
        EXPECT_TRUE(window().screen()->isVisible());
    }
}

// A click on row 2 changes the section once; clicking it again or clicking the blank space below
// the rows neither signals nor rebuilds, and openTimeline moves the sidebar to row 1.
TEST_F(MainWindowTest, TheSidebarAndTheRestOfTheAppMoveTheSameSection) {
    QSignalSpy changes(model.get(), &AppModel::sectionChanged);
    clickRow(2);
    EXPECT_EQ(model->section(), Section::journal);
    EXPECT_EQ(shownScreen(), "JournalScreen");
    // The QPointer turns null if the journal screen is deleted, so the later check can tell it was
    // kept.
    const QPointer<QWidget> journal = window().screen();

    // The row shown again, or the blank area under the rows: nothing changes, nothing is rebuilt.
    clickRow(2);
    // The point is near the bottom of the viewport, below all five rows.
    QTest::mouseClick(sidebar().viewport(), Qt::LeftButton, {},
                      QPoint(40, sidebar().viewport()->height() - 4));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->section(), Section::journal);
    // Exactly one row stays selected after those clicks.
    EXPECT_EQ(sidebar().selectedItems().size(), 1);
    EXPECT_EQ(window().screen(), journal.data());

    // A search result opened in the timeline: the window follows, and the timeline takes the request.
    const std::int64_t id = model->hub().sync([&](ostrel::MemoryStore& store) {
        return store.insertFrame(
            Moment(friday - 3 * 86400).app("org.example.editor", "Editor").lines({"ledger"}));
    });
    // openTimeline switches to the timeline and leaves a request, which the timeline screen takes
    // and then shows that frame.
    model->openTimeline(id, friday - 3 * 86400);
    EXPECT_EQ(sidebar().currentRow(), 1);
    EXPECT_EQ(window().windowTitle(), "Timeline — Vesperline");
    ASSERT_EQ(shownScreen(), "TimelineScreen");
    EXPECT_FALSE(model->timelineRequest().has_value()) << "the timeline took the request";
    auto& timeline = static_cast<TimelineScreen&>(*window().screen());
    ASSERT_TRUE(eventually([&] {
        const auto shown = timeline.controller().shownFrame();
        return shown && shown->id == id;
    }));
    // Deferred deletes are flushed so a screen scheduled with deleteLater would already be gone
    // before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(journal.isNull()) << "the journal is kept with its state";
    EXPECT_FALSE(journal->isVisible());
}

// Every control of a screen that leaves it for another section, clicked as the user clicks it: the
// screen left behind is hidden and kept, and Qt delivers the rest of the click to rows still there.
TEST_F(MainWindowTest, EveryControlThatLeavesItsScreenWorksWithARealClick) {
    // A Mail frame and a 30-minute span with the project "Design review" give the journal a
    // project row and an hour bar and give Search a result.
    const ostrel::Time at = friday - 2 * 3600;
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.insertFrame(Moment(at)
                              .app("org.example.mail", "Mail")
                              .title("Design review")
                              .lines({"The invoice from ACME"}));
        ostrel::ActivitySpan span;
        span.start = at;
        span.end = at + 1800;
        span.appBundleID = "org.example.mail";
        span.appName = "Mail";
        span.project = "Design review";
        store.insertActivity(span);
    });
    // Requests with a schema get a keyword query and the rest get an answer citing source 1, so
    // Ask shows a SourceRow.
    languageModel.setReply([](const platform::LanguageModel::Request& request) -> std::string {
        return request.schema ? R"({"keywords":["invoice"],"days":0})" : "It was ACME [1].";
    });
    // The widget `pick` finds, once it is there and shown.
    const auto found = [this](auto pick) {
        // decltype keeps the pointer type that pick returns, so callers get, for example, an
        // HourChart*.
        decltype(pick()) widget = nullptr;
        // If the widget never appears, the EXPECT records the failure and null is returned, which
        // the callers guard with if.
        EXPECT_TRUE(eventually([&] { return (widget = pick()) && widget->isVisible(); }));
        return widget;
    };
    // A click on the middle of `widget` (or at `at` in it), through its window as the desktop gives it.
    const auto click = [](QWidget* widget, Qt::MouseButton button = Qt::LeftButton,
                          std::optional<QPoint> at = {}) {
        // ASSERT_NE inside a void lambda returns only from the lambda.
        ASSERT_NE(widget, nullptr);
        // Sending the click through the top-level window handle at mapped coordinates lets Qt
        // route the press and release as it does for a real click, popups such as the menu
        // included.
        QTest::mouseClick(widget->window()->windowHandle(), button, {},
                          widget->mapTo(widget->window(), at.value_or(widget->rect().center())));
    };
    struct Case {
        const char* control;
        Section from;
        std::function<void(QWidget& screen)> use;
        Section to;
    };
    const Case cases[] = {
        {"a project row of the journal", Section::journal,
         [&](QWidget& screen) { click(found([&] { return screen.findChild<JournalEntryRow*>("entry0"); })); },
         Section::search},
        {"an hour of the journal's chart", Section::journal,
         [&](QWidget& screen) {
             // The chart's viewport is clicked at its centre, which must land on an hour and open
             // the timeline.
             if (auto* chart = found([&] { return screen.findChild<HourChart*>("hourChart"); })) {
                 click(chart->findChild<QChartView*>()->viewport());
             }
         },
         Section::timeline},
        {"Open in timeline in a result's menu", Section::search,
         [&](QWidget& screen) {
             // A right click on the result row opens its context menu, found by the name
             // "resultMenu".
             click(found([&] { return screen.findChild<ResultRow*>(); }), Qt::RightButton);
             if (auto* menu = found([&] { return screen.findChild<QMenu*>("resultMenu"); })) {
                 auto* open = menu->findChild<QAction*>("openInTimeline");
                 // The menu item is clicked at the action's own geometry inside the menu.
                 click(menu, Qt::LeftButton, menu->actionGeometry(open).center());
             }
         },
         Section::timeline},
        {"the preview's Timeline button", Section::search,
         [&](QWidget& screen) {
             click(found([&] { return screen.findChild<QToolButton*>("timelineButton"); }));
         },
         Section::timeline},
        {"a source of an answer", Section::ask,
         [&](QWidget& screen) {
             // Asking a question makes an answer with a source row appear.
             auto& ask = static_cast<AskScreen&>(screen);
             ask.controller().setQuestion("Who sent the invoice?");
             ask.controller().ask();
             click(found([&] { return screen.findChild<SourceRow*>(); }));
         },
         Section::timeline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Each case starts from its own section, and left keeps the screen shown before the
        // control is used.
        model->setSection(c.from);
        const QPointer<QWidget> left = window().screen();
        c.use(*left);
        EXPECT_EQ(model->section(), c.to);
        // The control must have switched to another screen, and that screen must be visible.
        EXPECT_NE(window().screen(), left.data());
        EXPECT_TRUE(window().screen()->isVisible());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After deferred deletes, the screen left behind still exists and is hidden.
        ASSERT_FALSE(left.isNull()) << "the screen left behind is kept";
        EXPECT_FALSE(left->isVisible());
    }
}

// Delete in the moment view, once confirmed, removes the frame and moves the timeline to the older
// one; Resources' tidy-up runs the model's maintenance.
TEST_F(MainWindowTest, TheScreensDeleteAndTidyUpThroughTheModel) {
    // Inserts an Editor frame at the given time and returns its id.
    const auto store = [&](ostrel::Time at) {
        return model->hub().sync([&](ostrel::MemoryStore& memory) {
            return memory.insertFrame(Moment(at).app("org.example.editor", "Editor").lines({"ledger"}));
        });
    };
    const std::int64_t older = store(friday - 1800);
    const std::int64_t newer = store(friday - 600);
    model->openTimeline(newer, friday - 600);
    auto& timeline = static_cast<TimelineScreen&>(*window().screen());
    auto* detail = timeline.findChild<MomentDetail*>("timelineDetail");
    // The moment must be loaded before Delete is clicked, so Delete acts on the frame shown.
    ASSERT_TRUE(eventually([&] { return detail->controller().record() && !detail->controller().loading(); }));

    // The moment view's Delete, confirmed: the model deletes the moment and the timeline moves on.
    QTest::mouseClick(detail->findChild<QToolButton*>("deleteButton"), Qt::LeftButton);
    // The confirmation box is found by name as a child of the detail and its button is clicked
    // directly.
    auto* confirmation = detail->findChild<QMessageBox*>("deleteConfirmation");
    ASSERT_NE(confirmation, nullptr);
    QTest::mouseClick(confirmation->findChild<QPushButton*>("confirmDeleteButton"), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] {
        // readSync returns the frame lookup, which is empty once the frame is deleted.
        return !model->hub().readSync([&](ostrel::MemoryStore& memory) { return memory.frame(newer); });
    }));
    EXPECT_TRUE(eventually([&] {
        const auto shown = timeline.controller().shownFrame();
        return shown && shown->id == older;
    }));

    // Resources' "Tidy up now" runs the model's maintenance pass.
    model->setSection(Section::resources);
    QSignalSpy maintenance(model.get(), &AppModel::maintenanceRunningChanged);
    static_cast<ResourcesScreen&>(*window().screen()).controller().tidyUp();
    // Maintenance may already have signalled by this point, so either running or a recorded change
    // is accepted.
    EXPECT_TRUE(model->maintenanceRunning() || maintenance.count() > 0);
    // Two changes, on and then off, with maintenance no longer running, mean the pass finished.
    EXPECT_TRUE(eventually([&] { return maintenance.count() == 2 && !model->maintenanceRunning(); }));
}

// The Ask conversation survives a trip to the timeline: the same screen object comes back with its
// exchange.
TEST_F(MainWindowTest, ASectionLeftAndComeBackToKeepsItsState) {
    const ostrel::Time at = friday - 2 * 3600;
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.insertFrame(
            Moment(at).app("org.example.mail", "Mail").title("Inbox").lines({"The invoice from ACME"}));
    });
    languageModel.setReply([](const platform::LanguageModel::Request& request) -> std::string {
        return request.schema ? R"({"keywords":["invoice"],"days":0})" : "It was ACME [1].";
    });
    model->setSection(Section::ask);
    auto* ask = static_cast<AskScreen*>(window().screen());
    ask->controller().setQuestion("Who sent the invoice?");
    ask->controller().ask();
    ASSERT_TRUE(eventually([&] { return ask->findChild<SourceRow*>() != nullptr; }));

    // Opening a source of the answer leads to the timeline; coming back finds the conversation.
    auto* source = ask->findChild<SourceRow*>();
    // The source row is clicked through the window handle at its centre, mapped into the window.
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {},
                      source->mapTo(&window(), source->rect().center()));
    ASSERT_EQ(model->section(), Section::timeline);
    // Deferred deletes are flushed before returning, so a discarded Ask screen would be gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    model->setSection(Section::ask);
    ASSERT_EQ(window().screen(), ask);
    ASSERT_EQ(ask->controller().exchanges().size(), 1u);
    EXPECT_EQ(ask->controller().exchanges().front().question, "Who sent the invoice?");
    EXPECT_TRUE(ask->isVisible());
}

// eraseAll empties the quick-search results, the search screen's rows, thumbnails and preview, and
// the hidden timeline's frames.
TEST_F(MainWindowTest, AnEraseLeavesNothingOfTheMemoryOnTheScreens) {
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.insertFrame(Moment(friday - 3600).app("org.example.editor", "Editor").lines({"ledger"}));
        store.insertFrame(Moment(friday - 1200).app("org.example.mail", "Mail").lines({"invoice"}));
    });
    // The timeline was visited and left; the search screen is open on its recent moments.
    model->setSection(Section::timeline);
    auto& timeline = static_cast<TimelineScreen&>(*window().screen());
    ASSERT_TRUE(eventually([&] { return timeline.controller().frames()->size() == 2; }));
    model->setSection(Section::search);
    auto& search = static_cast<SearchScreen&>(*window().screen());
    auto* rows = search.findChild<ResultList*>("resultList");
    auto* preview = search.findChild<QStackedWidget*>("previewPane");
    // Only visible thumbnails are counted, so hidden thumbnail widgets still in the tree do not
    // count.
    const auto thumbnails = [&] {
        const QList<FrameThumbnail*> all = search.findChildren<FrameThumbnail*>();
        return std::count_if(all.begin(), all.end(),
                             [](const FrameThumbnail* shown) { return shown->isVisible(); });
    };
    // The search screen is ready once it has two rows, two visible thumbnails and a moment shown
    // in the preview.
    ASSERT_TRUE(eventually([&] {
        return rows->rowCount() == 2 && thumbnails() == 2 &&
               qobject_cast<MomentDetail*>(preview->currentWidget());
    }));

    // The quick-search panel's own search, listed before the erase.
    SearchModel& quick = manager->quickSearch().search();
    // The quick-search panel runs its own search, apart from the search screen, and its results
    // are checked separately.
    quick.schedule(true);
    ASSERT_TRUE(eventually([&] { return quick.results().size() == 2; }));

    model->eraseAll();
    EXPECT_TRUE(eventually([&] { return quick.results().empty(); })) << "quick search dropped them";
    EXPECT_TRUE(eventually([&] {
        return rows->rowCount() == 0 && thumbnails() == 0 &&
               !qobject_cast<MomentDetail*>(preview->currentWidget());
    })) << "rows, thumbnails and the preview of the erased moments are gone";
    // With no moments left, the empty state of the results is shown.
    EXPECT_TRUE(search.findChild<EmptyStateView*>("resultsEmpty")->isVisible());
    EXPECT_TRUE(eventually([&] { return timeline.controller().frames()->empty(); }))
        << "the timeline left behind dropped them too";
}

// A moment saved while Search shows the recent ones appears as a new row without any other step.
TEST_F(MainWindowTest, TheSearchScreenListsNewMomentsWhileItShowsTheRecentOnes) {
    // The recorder must be recording before the editor is recorded and a moment saved.
    ASSERT_TRUE(eventually([&] { return model->status() == RecorderStatus::recording(false); }));
    recordTheEditor();
    model->setSection(Section::search);
    auto& search = static_cast<SearchScreen&>(*window().screen());
    auto* rows = search.findChild<ResultList*>("resultList");
    // The list starts empty, so the empty state is visible first.
    ASSERT_TRUE(eventually([&] { return search.findChild<EmptyStateView*>("resultsEmpty")->isVisible(); }))
        << "Your memory starts now";

    // Once a moment is saved, the list that started empty shows one visible row.
    ASSERT_TRUE(saveAMoment(40));
    EXPECT_TRUE(eventually([&] { return rows->rowCount() == 1; }));
    EXPECT_TRUE(rows->isVisible());
}

// Built with placeholder screens, the window has its default size and a minimum of 920 by 620; the
// sidebar is 220 wide within 200 to 280, and the detail area keeps at least 640 by 520.
TEST_F(MainWindowTest, TheSidebarAndTheScreenKeepTheirRoom) {
    // The window as it is built, before the window manager fits it to a screen.
    MainWindow shown(*model, [](AppModel::Section, QWidget* parent) { return new QWidget(parent); });
    shown.show();
    QApplication::processEvents();
    EXPECT_EQ(shown.size(), MainWindow::defaultSize);
    EXPECT_EQ(shown.minimumSize(), QSize(920, 620));
    QWidget* side = shown.findChild<QWidget*>("mainSidebar");
    QWidget* detail = shown.findChild<QWidget*>("mainDetail");
    EXPECT_EQ(side->width(), 220);
    EXPECT_EQ(side->minimumWidth(), 200);
    EXPECT_EQ(side->maximumWidth(), 280);
    EXPECT_EQ(detail->minimumSize(), QSize(640, 520));
    // The status block stands under the rows, inside the sidebar.
    auto* status = shown.findChild<SidebarStatus*>();
    const auto* rows = shown.findChild<SidebarList*>("sectionList");
    // In sidebar coordinates, the top of the status block is at or below the bottom of the rows,
    // and it is indented by SidebarStatus::padding.
    EXPECT_GE(status->mapTo(side, QPoint()).y(), rows->mapTo(side, QPoint()).y() + rows->height());
    EXPECT_EQ(status->mapTo(side, QPoint()).x(), SidebarStatus::padding);

    // The splitter lets the sidebar be dragged no wider than its maximum, nor the screen too narrow.
    auto* split = shown.findChild<QSplitter*>("mainSplit");
    // Even when asked for 600 and 600, the sidebar stays at most 280 wide.
    split->setSizes({600, 600});
    EXPECT_LE(side->width(), 280);
    // Shrunk to its minimum size, the window still leaves the detail area its own minimum.
    shown.resize(shown.minimumSize());
    QApplication::processEvents();
    EXPECT_GE(detail->width(), 640);
    EXPECT_GE(detail->height(), 520);
}

// Saves a picture of every section in every appearance, with two frames and a day's statistics so
// the screens have content.
TEST_F(MainWindowTest, Pictures) {
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.insertFrame(Moment(friday - 3600)
                              .app("org.example.editor", "Editor")
                              .title("Quarterly report")
                              .lines({"Harbour traffic rose by a tenth"}));
        store.insertFrame(Moment(friday - 1200)
                              .app("org.example.mail", "Mail")
                              .title("Inbox")
                              .lines({"Lunch on Friday at the harbour"}));
        ostrel::StatsDelta delta;
        delta.framesSaved = 2;
        // The stats are added under Friday's day key, so today() has a value after refreshStats.
        store.addStats(ostrel::MemoryStore::dayKey(friday), delta);
    });
    model->refreshStats();
    ASSERT_TRUE(eventually([&] { return model->today().has_value(); }));
    for (const Section section : AppModel::allSections()) {
        model->setSection(section);
        for (const auto& [suffix, palette] : testsupport::appearances()) {
            // The palette applies only for the scope of one picture.
            testsupport::ScopedPalette appearance(palette);
            // Each screen's first load is in before the picture is taken.
            testsupport::settleReads(model->hub());
            // Each file name joins the section's raw value with the appearance suffix.
            EXPECT_TRUE(testsupport::savePicture(window(), "main-window-" + AppModel::rawValue(section) +
                                                               "-" + suffix));
        }
    }
}

} // namespace
} // namespace vesperline::testing
