/*
 * Widget tests for the whole SearchScreen built on SearchFixture and a shared SearchModel.
 * makeScreen wires the screen to services that record each request: preview pictures by frame ID,
 * finds, opened timelines and URLs, with a ready-made image and one fixed highlight box. Tests
 * find parts by object name and drive them with QTest clicks, key presses and a synthetic
 * context-menu event, calling settle() after each step. They cover typing and term highlighting,
 * the preview following the selection, empty states and the spinner, the row menu, filters, sort
 * and Return writing into the model, and picture requests held back while the window is minimised
 * or hidden. They also save pictures of screen states.
 */
#include "UI/Search/SearchScreen.h"
#include "Model/SearchModel.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "SearchFixture.h"
#include "Support/ViewPictures.h"
#include "UI/Moment/MomentDetail.h"
#include "UI/Search/ResultList.h"
#include "UI/Shared/Chip.h"
#include "UI/Shared/EmptyStateView.h"
#include "UI/Shared/HighlightedText.h"
#include "UI/Shared/SegmentedControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

using namespace vesperline;
using testsupport::Moment;

namespace {

class SearchScreenTest : public SearchFixture {
  protected:
    SearchScreenController::Actions actions() {
        SearchScreenController::Actions actions;
        actions.recordFind = [this] { ++finds; };
        // Hands the seed out once and clears it, so only the first screen shown takes it.
        actions.takeSearchSeed = [this] { return std::exchange(seed, std::nullopt); };
        // Only the frame ID is kept; the time is ignored here.
        actions.moment.openTimeline = [this](std::int64_t id, ostrel::Time) { timelineOpened.push_back(id); };
        actions.moment.openURL = [this](const QUrl& url) { opened.push_back(url); };
        // Deletes for real without logging, then queues done on the main thread like the app
        // model.
        actions.moment.deleteFrames = [this](std::vector<std::int64_t> ids, std::function<void()> done) {
            hub.sync([&](ostrel::MemoryStore& store) { store.deleteFrames(ids); });
            MainThread::post(std::move(done));
        };
        return actions;
    }

    // The fixture's model is passed in, so tests can read and set its state directly beside the
    // widgets.
    std::unique_ptr<SearchScreen> makeScreen() {
        auto screen = std::make_unique<SearchScreen>(SearchScreen::Services{
            .model = model,
            .actions = actions(),
            .hub = hub,
            .pictures =
                [this](const std::string&, std::int64_t, std::int64_t frameID, FrameImageLoader::Size) {
                    // Each preview picture request is recorded by frame ID, and an already
                    // completed future lets the preview load without waiting.
                    pictureRequests.push_back(frameID);
                    return QtFuture::makeReadyFuture(std::optional(screenPicture(frameID)));
                },
            // The first line of the made-up screen, where "invoice" stands in the first moment previewed.
            .termBoxes =
                [](const QImage&, const std::vector<std::string>& terms, LiveTextAnalyzer::Cancellation) {
                    std::vector<ostrel::Rect> boxes;
                    // With terms present one box is returned, otherwise none, so a preview only
                    // gets boxes when the search has terms.
                    if (!terms.empty()) {
                        boxes.push_back({0.22, 0.785, 0.07, 0.04});
                    }
                    return QtFuture::makeReadyFuture(boxes);
                },
            .analyze = {},
            .thumbnails = thumbnails(),
            .applications = applications,
            .format = format,
            .clock = clock,
            .retryDelay = std::chrono::milliseconds(5),
        });
        // Every test lays the screen out at the same size, which also fixes the size of the saved
        // pictures.
        screen->resize(1100, 720);
        return screen;
    }

    // Types into the field as the user does and lets the typing pause pass.
    void type(SearchScreen& screen, const QString& text) {
        auto* field = screen.findChild<QLineEdit*>("searchField");
        // Selecting everything first makes the typed text replace what the field held.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Advancing the fake delays by the model's debounce interval starts the search the typing
        // scheduled.
        delays.advance(SearchModel::debounceSeconds);
        settle();
    }

    // findChild returns null when no child has that name; list() dereferences it, so it expects
    // the result list to exist.
    template <typename T> static T* part(QWidget& view, const char* name) { return view.findChild<T*>(name); }
    static ResultList& list(QWidget& screen) { return *part<ResultList>(screen, "resultList"); }
    static bool showsList(QWidget& screen) {
        // The results pane is a stacked widget; the list is the current page unless an empty state
        // is shown.
        return part<QStackedWidget>(screen, "resultsPane")->currentWidget() == &list(screen);
    }
    static std::vector<std::int64_t> rowIDs(QWidget& screen) {
        std::vector<std::int64_t> result;
        for (int row = 0; row < list(screen).rowCount(); ++row) {
            result.push_back(list(screen).row(row)->hit().frame.id);
        }
        return result;
    }
    static MomentDetail* shownPreview(QWidget& screen) {
        auto* pane = part<QStackedWidget>(screen, "previewPane");
        // qobject_cast returns null when the preview pane's current page is not a MomentDetail.
        return qobject_cast<MomentDetail*>(pane->currentWidget());
    }
    // Right-clicks a row and gives the menu it opens.
    static QMenu* menuOf(QWidget& screen, int row) {
        // The event position lies inside the row, and the global position is mapped from it;
        // sendEvent delivers it synchronously.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                list(screen).row(row)->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(list(screen).row(row), &event);
        // The menu is looked up under the screen by name after the event, so it must be a named
        // descendant of the screen.
        return part<QMenu>(screen, "resultMenu");
    }
    static std::vector<std::string> actionNames(QMenu& menu) {
        std::vector<std::string> names;
        for (QAction* action : menu.actions()) {
            // Separators are written as "-" so the menu layout can be compared as a list.
            names.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
        }
        return names;
    }

    // Screens from makeScreen are locals in each test, so they are destroyed before this model and
    // the recorders they write into.
    SearchModel model{hub, clock, delays};
    platform::FakeInstalledApplications applications;
    const Format format{"en_US", "Europe/Istanbul"};
    std::optional<QString> seed;
    // The moments whose preview pictures were asked for, in order.
    std::vector<std::int64_t> pictureRequests;
    int finds = 0;
    std::vector<std::int64_t> timelineOpened;
    std::vector<QUrl> opened;
};

} // namespace

TEST_F(SearchScreenTest, TypingFindsTheMomentsWithTheirTermsMarkedAndPreviewsTheFirst) {
    storeMorning();
    auto screen = makeScreen();
    screen->show();
    settle();
    EXPECT_TRUE(part<QLineEdit>(*screen, "searchField")->hasFocus());
    EXPECT_EQ(part<QLabel>(*screen, "resultsHeader")->text().toStdString(), "Recent moments");
    // storeMorning saves two notes moments that share one row, giving three rows.
    EXPECT_EQ(list(*screen).rowCount(), 3) << "the two notes moments fold into one";
    // Nothing chosen: the first row is drawn selected and previewed.
    EXPECT_TRUE(list(*screen).row(0)->selected());
    ASSERT_NE(shownPreview(*screen), nullptr);
    EXPECT_EQ(shownPreview(*screen)->controller().frameID(), browser);

    type(*screen, "invoice");
    EXPECT_TRUE(showsList(*screen));
    EXPECT_EQ(part<QLabel>(*screen, "resultsHeader")->text().toStdString(), "3 results");
    ASSERT_EQ(list(*screen).rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const HighlightedText* excerpt = list(*screen).row(row)->findChild<HighlightedText*>("resultExcerpt");
        // Each excerpt must carry at least one format; the first one is checked.
        ASSERT_FALSE(excerpt->content().formats.isEmpty()) << "the term is marked in every excerpt";
        const auto& marked = excerpt->content().formats.front();
        // Lowercased because the match ignores case while the excerpt keeps the stored casing.
        EXPECT_EQ(excerpt->content().text.mid(marked.start, marked.length).toLower().toStdString(),
                  "invoice");
    }
    // The selected moment is still among the hits: it stays selected and previewed, with the terms.
    EXPECT_EQ(model.selection(), browser);
    EXPECT_EQ(shownPreview(*screen)->controller().frameID(), browser);
    // Boxes arrive once the preview asks termBoxes with the search terms, so this waits on that
    // round trip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownPreview(*screen)->controller().boxes().empty(); }));

    // Choosing another row previews it at once.
    QTest::mouseClick(list(*screen).row(2), Qt::LeftButton);
    EXPECT_EQ(model.selection(), list(*screen).row(2)->hit().frame.id);
    EXPECT_TRUE(list(*screen).row(2)->selected());
    EXPECT_FALSE(list(*screen).row(0)->selected());
    EXPECT_EQ(shownPreview(*screen)->controller().frameID(), list(*screen).row(2)->hit().frame.id);
}

TEST_F(SearchScreenTest, EmptyListsAndAnEmptyPreviewSayWhy) {
    store(Moment(now - 5 * 86400).app("org.example.notes", "Notes").lines({"older plan"}));
    auto screen = makeScreen();
    screen->show();
    settle();
    // A five-day-old moment is not recent, so the empty-text list is empty and the empty state
    // shows.
    auto* empty = part<EmptyStateView>(*screen, "resultsEmpty");
    EXPECT_TRUE(empty->isVisible());
    const auto shows = [&](const char* text) {
        const QList<QLabel*> labels = empty->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](const QLabel* label) { return label->text() == text; });
    };
    EXPECT_TRUE(shows("Your memory starts now")) << "older moments are not recent";
    // Nothing is selected, so the preview pane shows its own empty state.
    EXPECT_TRUE(part<EmptyStateView>(*screen, "previewEmpty")->isVisible());

    type(*screen, "zebra");
    EXPECT_TRUE(shows("No matches"));

    // While a search runs with nothing to show yet, the list and the spinner show instead.
    {
        // While hold lives the started search does not finish, so the in-between state can be
        // checked.
        SearchHold hold(hub);
        QTest::keyClick(part<QLineEdit>(*screen, "searchField"), Qt::Key_Return);
        // A running search shows the list with no rows and the spinner instead of the earlier "No
        // matches".
        EXPECT_TRUE(showsList(*screen));
        EXPECT_EQ(list(*screen).rowCount(), 0);
        EXPECT_TRUE(part<QWidget>(*screen, "searchSpinner")->isVisible());
    }
    // Leaving the block releases the hold, so settle() lets the search finish and the empty state
    // come back.
    settle();
    EXPECT_FALSE(part<QWidget>(*screen, "searchSpinner")->isVisible());
    EXPECT_TRUE(empty->isVisible());
}

TEST_F(SearchScreenTest, TheRowMenuOpensCountsFindsAndDeletesWithoutAsking) {
    storeMorning();
    auto screen = makeScreen();
    screen->show();
    type(*screen, "invoice");
    // Newest first puts browser in row 0 and mail in row 1, and the checks below depend on that
    // order.
    model.setSort(ostrel::SearchQuery::Sort::newest);
    settle();
    ASSERT_EQ(list(*screen).row(0)->hit().frame.id, browser);
    ASSERT_EQ(list(*screen).row(1)->hit().frame.id, mail);

    QMenu* menu = menuOf(*screen, 0);
    ASSERT_NE(menu, nullptr);
    // browser's moment has an address, so its menu offers openLink.
    EXPECT_EQ(actionNames(*menu),
              (std::vector<std::string>{"openInTimeline", "openLink", "-", "deleteMoment"}));
    menu->findChild<QAction*>("openLink")->trigger();
    // Closing the menu after each trigger matters because menuOf finds the next menu by the same
    // name.
    menu->close();
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://billing.example.com/invoices/2025-114")});
    // Opening a link counts one find.
    EXPECT_EQ(finds, 1);
    settle();

    menu = menuOf(*screen, 1);
    EXPECT_EQ(actionNames(*menu), (std::vector<std::string>{"openInTimeline", "-", "deleteMoment"}))
        << "a moment without an address has no link to open";
    menu->findChild<QAction*>("openInTimeline")->trigger();
    menu->close();
    EXPECT_EQ(timelineOpened, std::vector<std::int64_t>{mail});
    EXPECT_EQ(finds, 2);
    settle();

    menu = menuOf(*screen, 1);
    menu->findChild<QAction*>("deleteMoment")->trigger();
    menu->close();
    settle();
    // Deleting through the menu asks no confirmation and records no find.
    EXPECT_EQ(finds, 2) << "deleting counts no find";
    EXPECT_EQ(ids(model.results()), (std::vector<std::int64_t>{browser, notes}));
    EXPECT_EQ(list(*screen).rowCount(), 2);
    EXPECT_FALSE(hub.readSync([&](ostrel::MemoryStore& store) { return store.frame(mail).has_value(); }));
}

TEST_F(SearchScreenTest, FiltersSortAndReturnWriteIntoTheModel) {
    storeMorning();
    // 40 days back, this moment matches "invoice" but falls outside a week.
    store(Moment(now - 40 * 86400).app("org.example.old", "Old app").lines({"invoice from last spring"}));
    seed = "invoice";
    auto screen = makeScreen();
    screen->show();
    settle();
    EXPECT_EQ(part<QLineEdit>(*screen, "searchField")->text().toStdString(), "invoice")
        << "the seed is taken";
    // The seed is taken on first showing, and the three morning matches plus the old one give
    // four.
    EXPECT_EQ(model.results().size(), 4u);

    QTest::mouseClick(part<Chip>(*screen, "range-week"), Qt::LeftButton);
    // The chip click writes the range straight into the model; the search follows after settle().
    EXPECT_EQ(model.range(), SearchModel::Range::week);
    EXPECT_TRUE(part<Chip>(*screen, "range-week")->selected());
    EXPECT_FALSE(part<Chip>(*screen, "range-all")->selected());
    settle();
    EXPECT_EQ(model.results().size(), 3u);

    auto* sort = part<SegmentedControl>(*screen, "sortPicker");
    // segmentRect(1) is clicked at its centre so the press lands on the second segment, "newest".
    QTest::mouseClick(sort, Qt::LeftButton, {}, sort->segmentRect(1).center());
    EXPECT_EQ(model.sort(), ostrel::SearchQuery::Sort::newest);
    EXPECT_EQ(sort->currentIndex(), 1);

    auto* apps = part<QToolButton>(*screen, "appFilter");
    EXPECT_EQ(apps->text().toStdString(), "All apps");
    QMenu* menu = apps->menu();
    std::vector<std::string> items;
    for (QAction* action : menu->actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    // "All apps", a separator, then one item per app with its count, "Notes (2)" first.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"All apps", "-", "Notes (2)"}));
    const QList<QAction*> choices = menu->actions();
    const auto mailItem = std::find_if(choices.begin(), choices.end(),
                                       [](const QAction* action) { return action->text() == "Mail (1)"; });
    ASSERT_NE(mailItem, choices.end());
    (*mailItem)->trigger();
    EXPECT_EQ(model.appFilter(), std::optional<std::string>("org.example.mail"));
    EXPECT_EQ(apps->text().toStdString(), "Mail");
    settle();
    EXPECT_EQ(ids(model.results()), std::vector<std::int64_t>{mail});

    // Return searches at once, without the typing pause.
    int runs = 0;
    QObject::connect(&model, &SearchModel::searchingChanged, [&] { runs += model.isSearching(); });
    QTest::keyClick(part<QLineEdit>(*screen, "searchField"), Qt::Key_Return);
    // Return starts the search at once, counted before any delay is advanced or settle() runs.
    EXPECT_EQ(runs, 1);
    settle();
}

TEST_F(SearchScreenTest, OutOfSightItAsksForNoPictureAndCatchesUpWhenSeenAgain) {
    storeMorning();
    auto screen = makeScreen();
    screen->show();
    settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pictureRequests.size() == 1 && thumbnailRequests.size() == 3; }));
    const auto asked = [&] { return std::pair(thumbnailRequests.size(), pictureRequests.size()); };
    const auto contains = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };

    struct Case {
        const char* name;
        QString text;
        std::function<void(QWidget&)> leave;
        std::function<void(QWidget&)> comeBack;
    };
    const auto minimise = [](QWidget& window) { window.showMinimized(); };
    const auto restore = [](QWidget& window) { window.showNormal(); };
    // Minimising and hiding both take the screen out of sight, over the recent list and over a
    // typed search.
    const Case cases[] = {
        {"minimised over the recent moments", "", minimise, restore},
        {"minimised over a typed search", "invoice", minimise, restore},
        {"hidden over a typed search", "invoice", [](QWidget& window) { window.hide(); },
         [](QWidget& window) { window.show(); }},
    };
    // Each saved moment is 10 seconds after the last, starting 300 seconds back, so all of them
    // are newer than the morning moments.
    ostrel::Time saved = now - 300;
    int reminders = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // type() is called only when the text differs; the third case keeps the "invoice" search
        // the second case left.
        if (model.text() != c.text) {
            type(*screen, c.text);
        }
        const std::vector<std::int64_t> before = rowIDs(*screen);
        c.leave(*screen);
        const auto askedBefore = asked();
        // Moments of the recent list and matches of the search alike, each with its picture.
        std::int64_t latest = 0;
        for (int moment = 0; moment < 3; ++moment) {
            saved += 10;
            latest = store(Moment(saved)
                               .app("org.example.mail", "Mail")
                               .title("Invoice reminder " + std::to_string(++reminders))
                               .lines({"The invoice is still open"}),
                           true);
            screen->controller().momentSaved();
        }
        settle();
        EXPECT_FALSE(model.isSearching());
        // While out of sight the saves start no search, so the rows stay as they were.
        EXPECT_EQ(rowIDs(*screen), before) << "the list follows nothing nobody can see";
        EXPECT_EQ(asked(), askedBefore) << "no picture is asked for";

        c.comeBack(*screen);
        settle();
        const std::vector<std::int64_t> rows = rowIDs(*screen);
        EXPECT_TRUE(contains(rows, latest)) << "a moment saved meanwhile is listed";
        // The three moments saved while away each add their own row once the screen is back.
        EXPECT_EQ(rows.size(), before.size() + 3);
        // The new moment's thumbnail is asked for only after the screen is visible again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return contains(thumbnailRequests, latest); }))
            << "its picture is asked for once it can be seen";
    }
    EXPECT_TRUE(showsList(*screen));
    EXPECT_TRUE(testsupport::savePictures(*screen, "search-screen-caught-up"));

    // A search the app runs while the window is minimised (after a deletion elsewhere) lists its
    // moments, but their pictures wait until they can be seen.
    screen->showMinimized();
    const auto askedBefore = asked();
    const std::int64_t fresh = store(
        Moment(saved + 10).app("org.example.notes", "Notes").title("Invoice draft").lines({"invoice"}), true);
    // The model is asked directly for a search while the screen is minimised, without any action
    // on the screen.
    model.schedule(true);
    settle();
    ASSERT_TRUE(contains(rowIDs(*screen), fresh));
    // Queued events are processed first, so a picture request posted by the new rows would be
    // counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked(), askedBefore);
    screen->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return contains(thumbnailRequests, fresh); }));
}

TEST_F(SearchScreenTest, Pictures) {
    storeMorning();
    // Each picture is taken from a fresh screen made inside the callback.
    EXPECT_TRUE(testsupport::savePictures("search-screen-results", [this] {
        auto screen = makeScreen();
        screen->show();
        type(*screen, "invoice");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shownPreview(*screen) && !shownPreview(*screen)->controller().loading(); }));
        return std::unique_ptr<QWidget>(std::move(screen));
    }));
    // The model outlives each screen, so clearing its text makes the next screen open on the
    // recent list.
    model.setText("");
    EXPECT_TRUE(testsupport::savePictures("search-screen-shortened", [this] {
        auto screen = makeScreen();
        screen->show();
        // 65 repetitions go past the 64-word bound, so the header gains the shortening note.
        type(*screen, QStringLiteral("invoice ").repeated(65));
        EXPECT_EQ(screen->findChild<QLabel*>("resultsHeader")->text(),
                  "3 results\nOnly the first 64 words and 1,000 characters of a search are used.");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shownPreview(*screen) && !shownPreview(*screen)->controller().loading(); }));
        return std::unique_ptr<QWidget>(std::move(screen));
    }));
    model.setText("");
    // Two words with no match give the "No matches" state for the last picture.
    EXPECT_TRUE(testsupport::savePictures("search-screen-no-matches", [this] {
        auto screen = makeScreen();
        screen->show();
        type(*screen, "zebra crossing");
        return std::unique_ptr<QWidget>(std::move(screen));
    }));
}
