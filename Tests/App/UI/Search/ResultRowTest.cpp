/*
 * Tests for ResultRow, one search hit drawn as app, time, title, highlighted excerpt and match
 * count, and for ResultList, the scrolling list of rows. `hit()` builds hits with fixed fields,
 * and `services()` bundles the fixture's thumbnails, fake installed applications, the fixed-locale
 * `format` and the clock for each row or list. The list reports clicks and keys through
 * `selectionRequested` and `activated` but draws only the selection given to it by `setHits` or
 * `setSelected`. The fixture's `thumbnailRequests` records which frame IDs were asked for, so the
 * tests can check that only rows in view load their thumbnails and that new results replace old
 * ones in view before painting.
 */
#include "UI/Search/ResultRow.h"
#include "Platform/Fake/FakeInstalledApplications.h"
#include "SearchFixture.h"
#include "Support/ViewPictures.h"
#include "UI/Search/ResultList.h"
#include "UI/Shared/ElidedLabel.h"
#include "UI/Shared/FrameThumbnail.h"
#include "UI/Shared/HighlightedText.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <optional>
#include <vector>

using namespace vesperline;

namespace {

class ResultRowTest : public SearchFixture {
  protected:
    ResultRow::Services services() {
        // Designated initializers; the applications and format are members of this fixture, while
        // the thumbnails and clock come from SearchFixture.
        return {.thumbnails = thumbnails(), .applications = applications, .format = format, .clock = clock};
    }

    static ostrel::SearchHit hit(std::int64_t id, std::optional<std::string> app,
                                 std::optional<std::string> name, std::string excerpt,
                                 std::int64_t matchCount) {
        ostrel::SearchHit hit;
        hit.frame.id = id;
        // Higher IDs are older: ID 1 is 660 seconds before `now` and ID 60 is 4,200 seconds before
        // it.
        hit.frame.timestamp = now - 600 - id * 60;
        hit.frame.appBundleID = std::move(app);
        hit.frame.appName = std::move(name);
        hit.frame.windowTitle = "Design review — Notes " + std::to_string(id);
        hit.frame.imageState = ostrel::ImageState::segment;
        hit.frame.segmentPath = "segments/2025-06-15/1-1.mp4";
        hit.frame.segmentIndex = id;
        // The highlight covers the first "invoice", its end being the start plus that word's 7
        // letters. In "the quarterly invoice" it is {14, 21}. An excerpt without the word gets no
        // highlight.
        const auto word = excerpt.find("invoice");
        hit.snippet = {excerpt, {}};
        if (word != std::string::npos) {
            hit.snippet.highlights.push_back(
                {static_cast<std::int64_t>(word), static_cast<std::int64_t>(word + 7)});
        }
        hit.matchCount = matchCount;
        return hit;
    }

    std::vector<ostrel::SearchHit> hits(int count) {
        std::vector<ostrel::SearchHit> result;
        for (int id = 1; id <= count; ++id) {
            // Every third ID gets a match count of 4 and the rest 1, so some rows show a count
            // line.
            result.push_back(hit(id, "org.example.notes", "Notes",
                                 "the quarterly invoice for the design review was sent to the team on Friday",
                                 id % 3 == 0 ? 4 : 1));
        }
        return result;
    }

    // Gives `list` a results pane's width and `height`, `count` hits with `selected` chosen, and
    // shows it.
    void show(ResultList& list, int height, int count, std::optional<std::int64_t> selected) {
        list.resize(380, height);
        list.setHits(hits(count), selected);
        list.show();
        // Processing events lets the show and layout take effect before the caller checks rows.
        QApplication::processEvents();
    }

    platform::FakeInstalledApplications applications;
    // A fixed locale and time zone keep the time labels predictable.
    const Format format{"en_US", "Europe/Istanbul"};
};

template <typename T> T* part(QWidget& view, const char* name) {
    return view.findChild<T*>(name);
}

} // namespace

TEST_F(ResultRowTest, TheRowShowsTheMomentsAppTimeTitleExcerptAndCount) {
    struct Case {
        std::optional<std::string> app;
        std::optional<std::string> name;
        std::string excerpt;
        std::int64_t matchCount;
        const char* appLabel;
        const char* countLine; // empty: no count line
    };
    // The app label falls back to the bundle ID when there is no name and is empty when both are
    // missing. A count of 1 shows no count line, and an empty excerpt hides the excerpt.
    for (const Case& c : std::vector<Case>{
             {"org.example.notes", "Notes", "the quarterly invoice", 7, "Notes", "7 moments in this window"},
             {"org.example.notes", std::nullopt, "", 1, "org.example.notes", ""},
             {std::nullopt, std::nullopt, "https://example.com/a", 2, "", "2 moments in this window"},
         }) {
        ResultRow row(services());
        row.setHit(hit(1, c.app, c.name, c.excerpt, c.matchCount));
        row.resize(380, row.sizeHint().height());
        row.show();
        EXPECT_EQ(part<ElidedLabel>(row, "resultApp")->text().toStdString(), c.appLabel);
        EXPECT_TRUE(part<QLabel>(row, "resultTime")->text().startsWith("Today "));
        EXPECT_EQ(part<ElidedLabel>(row, "resultTitle")->text().toStdString(), "Design review — Notes 1");
        auto* excerpt = part<HighlightedText>(row, "resultExcerpt");
        EXPECT_EQ(excerpt->isVisible(), !c.excerpt.empty()) << c.excerpt;
        EXPECT_EQ(excerpt->content().text.toStdString(), c.excerpt);
        auto* count = part<QLabel>(row, "resultCount");
        // A non-empty expected count line means the label must be visible.
        EXPECT_EQ(count->isVisible(), *c.countLine != 0);
        EXPECT_EQ(count->text().toStdString(), c.countLine);
    }
}

TEST_F(ResultRowTest, SelectingARowMovesNothingInIt) {
    ResultRow row(services());
    row.setHit(hit(1, "org.example.notes", "Notes", "the quarterly invoice", 3));
    row.resize(380, row.sizeHint().height());
    row.show();
    QApplication::processEvents();
    // Geometries of every child row widget, compared before and after selection to prove that
    // selecting only repaints.
    const auto geometries = [&] {
        std::vector<QRect> rects;
        for (const QWidget* child : row.findChildren<QWidget*>()) {
            rects.push_back(child->geometry());
        }
        return rects;
    };
    const std::vector<QRect> before = geometries();
    row.setSelected(true);
    QApplication::processEvents();
    EXPECT_TRUE(row.selected());
    EXPECT_EQ(geometries(), before);
    // The row is at least as tall as its thumbnail plus padding above and below.
    EXPECT_GE(row.sizeHint().height(), ResultRow::thumbnailSize.height() + 2 * ResultRow::padding);
}

TEST_F(ResultRowTest, TheListReportsClicksAndKeysAndShowsTheSelectionItIsGiven) {
    ResultList list(services());
    // IDs start at 1, so selecting ID 2 marks row index 1.
    show(list, 500, 5, 2);
    EXPECT_TRUE(list.row(1)->selected());
    EXPECT_FALSE(list.row(0)->selected());

    QSignalSpy selections(&list, &ResultList::selectionRequested);
    QSignalSpy activations(&list, &ResultList::activated);
    // A click anywhere in a row, also on its text or its empty space, is the row's.
    QTest::mouseClick(list.row(3), Qt::LeftButton, {}, QPoint(list.row(3)->width() - 4, 4));
    QTest::mouseClick(part<HighlightedText>(*list.row(2), "resultExcerpt"), Qt::LeftButton);
    QTest::mouseDClick(list.row(4), Qt::LeftButton);
    ASSERT_GE(selections.size(), 2);
    EXPECT_EQ(selections[0][0].toLongLong(), 4);
    EXPECT_EQ(selections[1][0].toLongLong(), 3);
    ASSERT_EQ(activations.size(), 1);
    EXPECT_EQ(activations[0][0].toLongLong(), 5);
    // Clicks only request a change: ID 2 stays drawn as selected.
    EXPECT_FALSE(list.row(3)->selected()) << "the list shows only the selection it is given";

    selections.clear();
    list.setSelected(2);
    // Each key works from the selection the list was given, which stays ID 2: Down asks for 3, Up
    // for 1, End for the last, 5, and Home for the first, 1.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home}) {
        QTest::keyClick(&list, key);
    }
    ASSERT_EQ(selections.size(), 4);
    EXPECT_EQ(selections[0][0].toLongLong(), 3);
    EXPECT_EQ(selections[1][0].toLongLong(), 1);
    EXPECT_EQ(selections[2][0].toLongLong(), 5);
    EXPECT_EQ(selections[3][0].toLongLong(), 1);
}

TEST_F(ResultRowTest, OnlyRowsInViewLoadTheirThumbnails) {
    ResultList list(services());
    list.resize(380, 400);
    list.setHits(hits(60), 1);
    list.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbnailRequests.empty(); }));
    QApplication::processEvents();
    const std::size_t firstLoad = thumbnailRequests.size();
    // A 400-pixel list loads well under a dozen thumbnails, and none for the last row, ID 60.
    EXPECT_LT(firstLoad, 12u) << "a 400-point list shows a handful of rows";
    EXPECT_EQ(std::count(thumbnailRequests.begin(), thumbnailRequests.end(), 60), 0);

    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    // Scrolling to the bottom loads ID 60 exactly once, and the total stays under twice the first
    // load plus two, so the rows scrolled past are not all loaded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(thumbnailRequests.begin(), thumbnailRequests.end(), 60) == 1; }));
    EXPECT_LT(thumbnailRequests.size(), 2 * firstLoad + 2);

    // Revealing a row scrolls it into view.
    list.setSelected(1);
    // Revealing row 0 from the bottom must scroll back until the whole row is visible. The wait
    // allows the scroll to take time.
    list.revealSelected();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list.row(0)->visibleRegion().boundingRect() == list.row(0)->rect(); }));
}

TEST_F(ResultRowTest, RowsAddedWhileTheListShowsLoadTheirThumbnails) {
    ResultList list(services());
    show(list, 400, 1, 1);
    // Going from one hit to three while the list is showing must load the two new rows, IDs 2 and
    // 3, once each.
    list.setHits(hits(3), 1);
    const auto requested = [&](std::int64_t frameID) {
        return std::count(thumbnailRequests.begin(), thumbnailRequests.end(), frameID) == 1;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested(2) && requested(3); }));
}

TEST_F(ResultRowTest, NewResultsShowInEveryRowFromTheirFirstPicture) {
    ResultList list(services());
    show(list, 400, 60, 1);
    // Scrolling 500 pixels down puts rows other than the first in view when the results change.
    list.verticalScrollBar()->setValue(500); // the rows in view start some way down
    QApplication::processEvents();

    const auto renumbered = [&](int count, std::int64_t offset) {
        std::vector<ostrel::SearchHit> result = hits(count);
        for (ostrel::SearchHit& each : result) {
            each.frame.id += offset;
        }
        return result;
    };
    // The new IDs run from 101 to 160, with 108 selected.
    list.setHits(renumbered(60, 100), 108);
    QSignalSpy selections(&list, &ResultList::selectionRequested);
    // The keys go through the new results before anything else has happened.
    QTest::keyClick(&list, Qt::Key_End);
    QTest::keyClick(&list, Qt::Key_Down);
    ASSERT_EQ(selections.size(), 2);
    EXPECT_EQ(selections[0][0].toLongLong(), 160);
    EXPECT_EQ(selections[1][0].toLongLong(), 109);
    list.setSelected(158);
    // The selected row shows its result at once, so that it can be revealed.
    EXPECT_EQ(list.row(57)->hit().frame.id, 158);
    EXPECT_TRUE(list.row(57)->selected());

    // Once laid out, before anything is painted, every row in view shows a new result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // When scrolled, the content widget sits at a negative position, so negating it gives the
    // visible rectangle in content coordinates.
    const QRect inView(-list.widget()->pos(), list.viewport()->size());
    int rowsInView = 0;
    for (int index = 0; index < list.rowCount(); ++index) {
        const ResultRow* row = list.row(index);
        if (row->isVisible() && row->geometry().intersects(inView)) {
            ++rowsInView;
            EXPECT_EQ(row->hit().frame.id, 101 + index) << "a row in view shows an old result";
        }
    }
    // At least four rows in view were checked, so the loop above did not pass by checking none.
    EXPECT_GE(rowsInView, 4);

    QApplication::processEvents();
    ASSERT_EQ(list.rowCount(), 60);
    for (int index = 0; index < list.rowCount(); ++index) {
        EXPECT_EQ(list.row(index)->hit().frame.id, 101 + index);
        // After all events, every row shows its new result and only row 57 (ID 158) is drawn
        // selected.
        EXPECT_EQ(list.row(index)->selected(), index == 57) << index;
    }

    // A shorter page hides the rows past it at once: none is left in view below a gap.
    list.setHits(renumbered(3, 200), std::nullopt);
    for (int index = 0; index < 60; ++index) {
        EXPECT_EQ(list.row(index)->isHidden(), index >= 3) << index;
    }
}

TEST_F(ResultRowTest, Pictures) {
    EXPECT_TRUE(testsupport::savePictures("search-result-rows", [this] {
        auto list = std::make_unique<ResultList>(services());
        list->resize(400, 520);
        list->setHeader("12 results");
        std::vector<ostrel::SearchHit> shown = hits(4);
        // Hit 5 has no app, no name and no excerpt, so the picture includes the emptiest row.
        shown.push_back(hit(5, std::nullopt, std::nullopt, "", 1));
        list->setHits(shown, 2);
        return list;
    }));
}
