/*
 * Tests for the quick search panel, driven through the fixture's `controller` and its search model
 * and inspected by looking up child widgets by object name under `panel()`. `type()` imitates the
 * user: it replaces the field's text key by key, advances `delays` by the model's debounce
 * interval and calls `settle()`. The tests cover the empty states of the results and preview
 * panes, the recent and hit lists, the header that notes a shortened search, the range chips and
 * app menu, which addresses get an open-link button, and what clicks and keys do. Actions that
 * leave the panel appear as strings in `log`, such as "find", "open …" or "timeline …".
 */
#include "UI/Search/QuickSearchView.h"
#include "Model/SearchModel.h"
#include "QuickSearchFixture.h"
#include "Support/ViewPictures.h"
#include "UI/Search/MomentImage.h"
#include "UI/Search/ResultList.h"
#include "UI/Shared/Chip.h"
#include "UI/Shared/ElidedLabel.h"
#include "UI/Shared/EmptyStateView.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

using namespace vesperline;
using testsupport::Moment;

namespace {

class QuickSearchViewTest : public QuickSearchFixture {
  protected:
    // Types into the field as the user does and lets the typing pause pass.
    void type(const QString& text) {
        // Selecting all first makes the typed keys replace the earlier query instead of adding to
        // it.
        field().selectAll();
        QTest::keyClicks(&field(), text);
        // Advancing by exactly the debounce interval stands for the pause the model waits after
        // the last key before it searches.
        delays.advance(SearchModel::debounceSeconds);
        settle();
    }

    QWidget& panel() { return *controller.panel(); }
    // Finds a descendant of the panel by object name and type; it returns null when there is none.
    template <typename T> T* part(const char* name) { return panel().findChild<T*>(name); }
    ResultList& list() { return *part<ResultList>("resultList"); }
    // Both panes are stacked widgets; these return the page currently shown.
    QWidget* shownResults() { return part<QStackedWidget>("resultsPane")->currentWidget(); }
    QWidget* shownPreview() { return part<QStackedWidget>("previewPane")->currentWidget(); }
    // The title and message of the empty state a pane shows, or "(none)".
    std::string emptyText(QWidget* pane) {
        // Any page that is not an EmptyStateView, such as the list or the blank page, gives
        // "(none)", which never equals an expected empty-state text.
        auto* empty = qobject_cast<EmptyStateView*>(pane);
        if (!empty) {
            return "(none)";
        }
        QStringList texts;
        // Only non-empty labels are kept and joined with " / ", which gives strings such as
        // "Preview / Select a moment to see it.".
        for (QLabel* label : empty->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts << label->text();
            }
        }
        return texts.join(" / ").toStdString();
    }
    // Returns the frame IDs of the rows drawn selected, in row order, so a test can check that
    // exactly one row looks selected.
    std::vector<std::int64_t> selectedRows() {
        std::vector<std::int64_t> selected;
        for (int index = 0; index < list().rowCount(); ++index) {
            if (list().row(index)->selected()) {
                selected.push_back(list().row(index)->hit().frame.id);
            }
        }
        return selected;
    }
};

TEST_F(QuickSearchViewTest, AnEmptyMemorySaysSoInTheListAndThePreview) {
    showAndSettle();
    EXPECT_EQ(
        emptyText(shownResults()),
        "Nothing yet / As you use your computer, moments will appear here. Try searching for a word you "
        "saw today.");
    EXPECT_EQ(emptyText(shownPreview()), "Preview / Select a moment to see it.");
    EXPECT_EQ(field().placeholderText(), "Search everything you've seen…");
    // The search field has the keyboard as soon as the panel shows.
    EXPECT_EQ(QApplication::focusWidget(), &field());
    EXPECT_TRUE(testsupport::savePictures(panel(), "quick-search-empty"));
}

TEST_F(QuickSearchViewTest, RecentMomentsAndHitsShowTheFirstRowSelectedAndItsPreview) {
    storeMorning();
    showAndSettle();
    ASSERT_EQ(shownResults(), &list());
    EXPECT_EQ(ids(controller.search().results()), (std::vector<std::int64_t>{browser, mail, notes}));
    EXPECT_TRUE(part<QLabel>("resultsHeader")->isVisibleTo(&panel()));
    EXPECT_EQ(part<QLabel>("resultsHeader")->text(), "Recent moments");

    type("invoice");
    ASSERT_FALSE(controller.search().showingRecent());
    // The "Recent moments" header is hidden once real search hits are shown.
    EXPECT_FALSE(part<QLabel>("resultsHeader")->isVisibleTo(&panel())) << "no heading above search hits";
    // No selection yet in this list of hits: the first is drawn selected and previewed.
    controller.search().setSelection(std::nullopt);
    const std::int64_t first = controller.search().results().front().frame.id;
    EXPECT_EQ(selectedRows(), std::vector<std::int64_t>{first});
    ASSERT_EQ(shownPreview(), part<QWidget>("preview"));
    const ostrel::SearchHit hit = *controller.search().selectedHit();
    EXPECT_EQ(part<ElidedLabel>("previewTitle")->text().toStdString(), hit.frame.displayTitle());
    // The subtitle is the app name, a middle dot, then the moment label formatted relative to
    // `now`.
    EXPECT_EQ(part<ElidedLabel>("previewSubtitle")->text(), QString::fromStdString(*hit.frame.appName) +
                                                                " · " +
                                                                format.momentLabel(hit.frame.timestamp, now));
    EXPECT_EQ(part<MomentImage>("previewImage")->controller().frame()->id, first);

    // Setting the selection from the model repaints the row and swaps the preview title at once,
    // before `settle()`.
    controller.search().setSelection(browser);
    EXPECT_EQ(selectedRows(), std::vector<std::int64_t>{browser});
    EXPECT_EQ(part<ElidedLabel>("previewTitle")->text(), "Billing — Acme portal");
    settle();
    EXPECT_TRUE(testsupport::savePictures(panel(), "quick-search-results"));
}

TEST_F(QuickSearchViewTest, NoMatchesWaitsForTheNextSearchToEndBeforeSayingSoAgain) {
    storeMorning();
    showAndSettle();
    type("zebra");
    EXPECT_EQ(emptyText(shownResults()),
              "No matches / Try fewer or different words, or widen the time range.");

    {
        // While `hold` lives the search started by the extra "s" keeps running, so the pane's
        // state in mid-search can be checked. Leaving the block releases it.
        SearchHold hold(hub);
        QTest::keyClicks(&field(), "s");
        delays.advance(SearchModel::debounceSeconds);
        ASSERT_TRUE(controller.search().isSearching());
        // During the search the results pane shows a blank page instead of the stale "No matches"
        // verdict.
        EXPECT_EQ(shownResults(), part<QWidget>("resultsBlank")) << "no verdict while the search runs";
        EXPECT_TRUE(part<QWidget>("searchSpinner")->isVisibleTo(&panel()));
    }
    // After the hold ends, "zebras" again finds nothing, and the verdict and hidden spinner
    // return.
    settle();
    EXPECT_EQ(emptyText(shownResults()),
              "No matches / Try fewer or different words, or widen the time range.");
    EXPECT_FALSE(part<QWidget>("searchSpinner")->isVisibleTo(&panel()));
}

TEST_F(QuickSearchViewTest, ALongSearchSaysAboveItsHitsThatOnlyItsBeginningWasSearched) {
    storeMorning();
    showAndSettle();
    // Sixty-five repeats give 65 words and 520 characters: one word over the 64-word limit but
    // under the 1,000-character one, so the header notes the shortening while hits still show.
    const QString words = QStringLiteral("invoice ").repeated(65);
    type(words);
    ASSERT_EQ(shownResults(), &list());
    EXPECT_TRUE(part<QLabel>("resultsHeader")->isVisibleTo(&panel()));
    EXPECT_EQ(part<QLabel>("resultsHeader")->text(),
              "Only the first 64 words and 1,000 characters of a search are used.");
    settle();
    EXPECT_TRUE(testsupport::savePictures(panel(), "quick-search-shortened"));

    // "zebra" is the first word, so it stays inside the limit and nothing matches. The empty state
    // then puts the shortening notice in place of its usual hint.
    type("zebra " + words);
    EXPECT_EQ(emptyText(shownResults()),
              "No matches / Only the first 64 words and 1,000 characters of a search are used.");
}

TEST_F(QuickSearchViewTest, RangeChipsAndTheAppMenuSetTheFilters) {
    showAndSettle();
    std::vector<ostrel::AppCount> apps;
    // Counts fall from 100 for App 0 to 56 for App 44, so App 0 is the busiest and App 29 the
    // thirtieth.
    for (int index = 0; index < 45; ++index) {
        apps.push_back(
            {"org.example.app" + std::to_string(index), "App " + std::to_string(index), 100 - index});
    }
    controller.search().setApps(apps);
    auto* menu = part<QMenu>("appFilterMenu");
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? "-" : action->text());
    }
    // Forty-five apps are trimmed to the 30 busiest: 1 + 1 + 30 = 32 actions.
    ASSERT_EQ(titles.size(), 32) << "All apps, a line and the 30 busiest";
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"All apps", "-", "App 0"}));
    EXPECT_EQ(titles.last(), "App 29");

    // Index 3 is App 1: 0 is All apps, 1 the separator and 2 App 0. The filter stores its bundle
    // ID, not its name.
    menu->actions()[3]->trigger();
    EXPECT_EQ(controller.search().appFilter(), "org.example.app1");

    EXPECT_EQ(part<QToolButton>("appFilter")->text(), "App 1");
    // A filter on an app missing from the menu shows its raw bundle ID on the button.
    controller.search().setAppFilter(std::string("org.example.gone"));
    EXPECT_EQ(part<QToolButton>("appFilter")->text(), "org.example.gone") << "an app no longer listed";
    menu->actions()[0]->trigger();
    EXPECT_EQ(controller.search().appFilter(), std::nullopt);
    EXPECT_EQ(part<QToolButton>("appFilter")->text(), "All apps");

    // An app first seen while the view lives on is in the menu once it opens.
    store(Moment(now - 10).app("org.example.atlas", "Atlas").lines({"first day"}));
    // Emitting `aboutToShow` stands for opening the menu. The wait allows the newly stored app to
    // reach the menu some time after that.
    emit menu->aboutToShow();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QList<QAction*> actions = menu->actions();
        return std::any_of(actions.begin(), actions.end(),
                           [](const QAction* action) { return action->text() == "Atlas"; });
    }));

    // A chip click sets the range, moves the chip selection and leaves focus in the field.
    QTest::mouseClick(part<Chip>("range-week"), Qt::LeftButton);
    EXPECT_EQ(controller.search().range(), SearchModel::Range::week);
    EXPECT_TRUE(part<Chip>("range-week")->selected());
    EXPECT_FALSE(part<Chip>("range-all")->selected());
    EXPECT_EQ(QApplication::focusWidget(), &field()) << "the keyboard stays in the field";
}

TEST_F(QuickSearchViewTest, OpenLinkIsOfferedForWebAndFileAddressesOnly) {
    struct Case {
        std::optional<std::string> url;
        bool offered;
    };
    // Only the http, https and file schemes are offered. A near miss like "httpx", another scheme
    // like ftp, plain text and a missing URL all hide the button.
    const Case cases[] = {
        {"https://billing.example.com/a", true},
        {"http://example.com", true},
        {"file:///home/user/a.pdf", true},
        {"httpx://example.com", false},
        {"ftp://example.com/a", false},
        {"not a url", false},
        {std::nullopt, false},
    };
    showAndSettle();
    for (const Case& c : cases) {
        ostrel::SearchHit hit;
        hit.frame.id = 1;
        hit.frame.url = c.url;
        // A one-hit result list makes that hit the one shown in the preview for each case.
        controller.search().setResults({hit});
        EXPECT_EQ(part<QPushButton>("openLink")->isVisibleTo(&panel()), c.offered)
            << c.url.value_or("(none)");
    }

    // The button counts a find and hides the panel before the address opens.
    ostrel::SearchHit web;
    web.frame.id = 1;
    web.frame.url = "https://billing.example.com/a";
    controller.search().setResults({web});
    part<QPushButton>("openLink")->click();
    // "find" is logged before "open", and the panel is hidden as well.
    EXPECT_EQ(log, (std::vector<std::string>{"find", "open https://billing.example.com/a"}));
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(QuickSearchViewTest, AClickSelectsADoubleClickOrTheButtonOpensAndCloseHides) {
    storeMorning();
    showAndSettle();
    // Row 1 of the recent list is `mail`, which a single click selects without opening anything.
    QTest::mouseClick(list().row(1), Qt::LeftButton);
    EXPECT_EQ(controller.search().selection(), mail);
    EXPECT_TRUE(log.empty()) << "a single click opens nothing";
    EXPECT_EQ(QApplication::focusWidget(), &field()) << "typing still searches";

    // A double click on row 2 (`notes`) opens the timeline at that frame and its whole-second
    // timestamp, `now - 2900`, after logging a find, and then hides the panel.
    QTest::mouseDClick(list().row(2), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"find", "timeline " + std::to_string(notes) + " " +
                                                         std::to_string(std::int64_t(now - 2900))}));
    EXPECT_FALSE(controller.isVisible());

    // The panel is shown again after hiding, and the log is cleared so only the button's entries
    // are checked.
    showAndSettle();
    log.clear();
    controller.search().setSelection(mail);
    part<QPushButton>("openInTimeline")->click();
    EXPECT_EQ(log, (std::vector<std::string>{"find", "timeline " + std::to_string(mail) + " " +
                                                         std::to_string(std::int64_t(now - 1800))}));

    showAndSettle();
    QTest::mouseClick(part<QAbstractButton>("closeButton"), Qt::LeftButton);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(part<QAbstractButton>("closeButton")->toolTip(), "Close (Esc)");
}

TEST_F(QuickSearchViewTest, MovingTheSelectionScrollsItsRowToTheMiddle) {
    // Forty windows in a row give forty recent entries.
    for (int index = 0; index < 40; ++index) {
        store(Moment(now - 1000 + index)
                  .app("org.example.notes", "Notes")
                  .title("Note " + std::to_string(index)));
    }
    showAndSettle();
    ASSERT_EQ(list().rowCount(), 40);
    // Twenty Down presses from the first row land on row index 20, which is what the next lines
    // check.
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(&field(), Qt::Key_Down);
    }
    const ResultRow* row = list().row(20);
    ASSERT_TRUE(row->selected());
    // The row's centre in viewport coordinates, which moves as the list scrolls.
    const auto centre = [&] { return row->mapTo(list().viewport(), row->rect().center()).y(); };
    // The list glides there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(centre() - list().viewport()->height() / 2) <= 2; }))
        << centre();
    // A positive scroll value shows the list really moved instead of the row already being in the
    // middle.
    EXPECT_GT(list().verticalScrollBar()->value(), 0);
}

} // namespace
