/*
 * Tests SearchScreenController against a real SearchModel built on SearchFixture's hub, clock and
 * delays. The Actions handed to the controller record each request in calls.log, so tests can
 * check what the screen asked of the app model and in what order. The tests cover: taking the
 * search seed when the screen comes into view, pausing while unseen and catching up with one
 * search when seen again, empty-state and header texts, the note on shortened queries, the app
 * menu, which addresses open as links, deleting a row, and the terms used for preview
 * highlighting.
 */
#include "UI/Search/SearchScreenController.h"
#include "SearchFixture.h"
#include "UI/Search/SearchTexts.h"

using namespace vesperline;
using testsupport::Moment;

namespace {

// What the screen asked of the app model, in order.
struct ModelCalls {
    std::vector<std::string> log;
    // A seed handed to the controller on its next appearance; takeSearchSeed empties it, so each
    // seed is given out once.
    std::optional<QString> seed;
};

// Members are built in declaration order, so model exists before controller takes it by reference.
// The Actions lambdas capture this and write into calls.
class SearchScreenControllerTest : public SearchFixture {
  protected:
    SearchScreenController::Actions actions() {
        SearchScreenController::Actions actions;
        actions.recordFind = [this] { calls.log.push_back("find"); };
        // std::exchange returns the stored seed and leaves nullopt behind, which is what the "the
        // seed is taken" check reads.
        actions.takeSearchSeed = [this] { return std::exchange(calls.seed, std::nullopt); };
        actions.moment.openTimeline = [this](std::int64_t id, ostrel::Time at) {
            // With hitWith's hit this logs "timeline 7 1000", the frame's id and timestamp.
            calls.log.push_back("timeline " + std::to_string(id) + " " +
                                std::to_string(static_cast<long>(at)));
        };
        actions.moment.openURL = [this](const QUrl& url) {
            calls.log.push_back("open " + url.toString().toStdString());
        };
        // Deletes for real, as the app model would, and reports back later.
        actions.moment.deleteFrames = [this](std::vector<std::int64_t> ids, std::function<void()> done) {
            calls.log.push_back("delete " + std::to_string(ids.at(0)));
            // The frames are removed from the store before done is queued, so the search the
            // controller runs after done no longer finds them.
            hub.sync([&](ostrel::MemoryStore& store) { store.deleteFrames(ids); });
            // done runs later from the main thread's queue, not inside deleteFrames, as with a
            // real asynchronous delete.
            MainThread::post(std::move(done));
        };
        return actions;
    }

    // The screen shown in its window again after it left the view (another section was shown).
    void comeIntoView() {
        controller.setSeen(false);
        // leftView between the two setSeen calls marks the hiding as leaving the view, not as
        // minimising. So the next setSeen(true) counts as a new appearance that requests focus and
        // takes the seed; plain setSeen(false)/setSeen(true) does not.
        controller.leftView();
        controller.setSeen(true);
    }

    // Counts the searches the model starts from now on.
    int& countRuns() {
        // searchingChanged fires when a search both starts and ends; adding isSearching() counts
        // only the starts. The connection is never removed, so calling this twice counts each
        // start twice.
        QObject::connect(&model, &SearchModel::searchingChanged, [this] { runs += model.isSearching(); });
        return runs;
    }

    ModelCalls calls;
    int runs = 0;
    SearchModel model{hub, clock, delays};
    SearchScreenController controller{model, actions()};
};

// Only the address varies; id 7 and timestamp 1000 are fixed so the timeline log line can be
// matched exactly.
ostrel::SearchHit hitWith(std::optional<std::string> url) {
    ostrel::SearchHit hit;
    hit.frame.id = 7;
    hit.frame.timestamp = 1000;
    hit.frame.url = std::move(url);
    return hit;
}

} // namespace

TEST_F(SearchScreenControllerTest, ComingIntoViewTakesTheSeedAndSearchesAtOnce) {
    store(Moment(now - 60).app("org.example.notes", "Notes").lines({"budget review"}));
    store(Moment(now - 50).app("org.example.mail", "Mail").lines({"budget"}));
    int focusRequests = 0;
    QObject::connect(&controller, &SearchScreenController::focusRequested, [&] { ++focusRequests; });

    calls.seed = "budget";
    // The seed is applied and searched synchronously inside setSeen, before any delay is advanced.
    controller.setSeen(true);
    EXPECT_EQ(focusRequests, 1);
    EXPECT_EQ(model.text(), "budget");
    EXPECT_FALSE(calls.seed) << "the seed is taken";
    // The typing pause would only run after delays.advance, which has not happened yet.
    EXPECT_TRUE(model.isSearching()) << "at once, not after the typing pause";
    settle();
    EXPECT_EQ(model.results().size(), 2u);
    EXPECT_EQ(model.apps().size(), 2u);

    // A seed equal to the text changes nothing and still searches once; no seed keeps the text.
    int textChanges = 0;
    QObject::connect(&model, &SearchModel::textChanged, [&] { ++textChanges; });
    countRuns();
    // The seed equals the current text, so the text is not changed and no textChanged fires, yet
    // the appearance still searches.
    calls.seed = "budget";
    // Both appearances start a search before settle(); the second starts while the first still
    // runs, so the counter sees one start.
    comeIntoView();
    comeIntoView();
    settle();
    // Advancing past any typing pause shows that no debounced search was left queued behind the
    // immediate ones.
    delays.advance(1);
    EXPECT_EQ(textChanges, 0);
    EXPECT_EQ(model.text(), "budget");
    EXPECT_EQ(runs, 1) << "the second appearance supersedes the first's search";
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(SearchScreenControllerTest, OutOfSightItFollowsNothingAndCatchesUpWhenSeenAgain) {
    int focusRequests = 0;
    QObject::connect(&controller, &SearchScreenController::focusRequested, [&] { ++focusRequests; });
    const std::int64_t first =
        store(Moment(now - 60).app("org.example.notes", "Notes").title("Plan").lines({"budget"}));
    controller.setSeen(true);
    settle();
    countRuns();

    // In sight, each new moment lists the recent ones again.
    const std::int64_t seen = store(Moment(now - 50).app("org.example.mail", "Mail").lines({"lunch"}));
    // With empty text the list shows recent moments, which are re-read on each save while the
    // screen is seen.
    controller.momentSaved();
    settle();
    // Newest first: seen (now - 50) before first (now - 60).
    EXPECT_EQ(ids(model.results()), (std::vector<std::int64_t>{seen, first}));
    EXPECT_EQ(runs, 1);

    // Its window minimised: new moments change nothing, however many.
    controller.setSeen(false);
    const std::int64_t missed =
        store(Moment(now - 40).app("org.example.notes", "Notes").title("Costs").lines({"budget"}));
    controller.momentSaved();
    controller.momentSaved();
    settle();
    delays.advance(1);
    EXPECT_EQ(runs, 1) << "nothing is read while nobody can see the screen";
    EXPECT_EQ(ids(model.results()), (std::vector<std::int64_t>{seen, first}));

    // Restored: one search at once brings the list up to date; the field keeps its focus as it was.
    controller.setSeen(true);
    // Coming back starts the catch-up search at once, not after the typing pause.
    EXPECT_TRUE(model.isSearching());
    settle();
    EXPECT_EQ(runs, 2);
    // missed (now - 40) now leads the recent list; one run covered the two saves made while
    // unseen.
    EXPECT_EQ(ids(model.results()), (std::vector<std::int64_t>{missed, seen, first}));
    EXPECT_EQ(focusRequests, 1) << "a window coming back is no new appearance";

    // A typed search does not follow while in sight, but is searched again after moments came out of it.
    model.setText("budget");
    controller.submit();
    settle();
    const std::int64_t later =
        store(Moment(now - 30).app("org.example.mail", "Mail").title("Q3").lines({"budget"}));
    controller.momentSaved();
    settle();
    // The typed "budget" still lists first and missed; later is left out until the screen is out
    // of sight and back.
    EXPECT_EQ(model.results().size(), 2u) << "in sight, a typed search stays as the user left it";
    controller.setSeen(false);
    const std::int64_t hidden =
        store(Moment(now - 20).app("org.example.mail", "Mail").title("Q4").lines({"budget"}));
    controller.momentSaved();
    settle();
    EXPECT_EQ(model.results().size(), 2u);
    controller.setSeen(true);
    settle();
    const std::vector<std::int64_t> found = ids(model.results());
    // first, missed, later and hidden all contain "budget", so the re-run after coming back lists
    // all four.
    EXPECT_EQ(found.size(), 4u);
    for (const std::int64_t id : {later, hidden}) {
        EXPECT_NE(std::find(found.begin(), found.end(), id), found.end()) << id;
    }

    // Out of sight and back with nothing saved meanwhile: nothing to read.
    const int before = runs;
    controller.setSeen(false);
    // Nothing was saved while hidden, so returning starts no search.
    controller.setSeen(true);
    settle();
    EXPECT_EQ(runs, before);
}

TEST_F(SearchScreenControllerTest, TheResultsPaneSaysWhyItIsEmpty) {
    const Format english("en_US", "Europe/Istanbul");
    // 5 * 86400 seconds is five days back, outside the recent window the empty-text list shows.
    store(Moment(now - 5 * 86400).app("org.example.notes", "Notes").lines({"older"}));
    controller.submit();
    // submit starts the search at once, and while it runs emptyState stays nullopt so the list
    // shows.
    EXPECT_EQ(controller.emptyState(), std::nullopt) << "searching: the list, not an empty state";
    settle();
    // Older moments do not count: nothing in the recent window.
    EXPECT_EQ(controller.emptyState()->title.toStdString(), "Your memory starts now");
    EXPECT_EQ(controller.emptyState()->message.toStdString(),
              "Everything you see will be searchable here: words, IDs, links, messages. Text stays on this "
              "computer.");

    model.setText("zebra");
    controller.submit();
    settle();
    EXPECT_EQ(controller.emptyState(),
              (SearchTexts::EmptyState{"magnifyingglass", "No matches",
                                       "Try fewer or different words, or widen the time range."}));
    // A typed search with no hits reads "0 results", while emptyState still describes the empty
    // pane.
    EXPECT_EQ(controller.resultsHeader(english).toStdString(), "0 results");

    model.setText("older");
    controller.submit();
    settle();
    EXPECT_EQ(controller.emptyState(), std::nullopt);
    // A typed search is not bound to the recent window, so the five-day-old moment is found.
    EXPECT_EQ(controller.resultsHeader(english).toStdString(), "1 result");
    model.setText("");
    controller.submit();
    settle();
    // Empty text reads "Recent moments" whatever the count, here with no recent moments at all.
    EXPECT_EQ(controller.resultsHeader(english).toStdString(), "Recent moments");
}

TEST_F(SearchScreenControllerTest, ALongSearchSaysThatOnlyItsBeginningWasSearched) {
    store(Moment(now - 60).app("org.example.notes", "Notes").lines({"budget review"}));
    const QString note = "Only the first 64 words and 1,000 characters of a search are used.";
    const Format english("en_US", "Europe/Istanbul");
    QString words;
    // 65 words is one more than the 64-word bound in the note, so the query is shortened.
    for (int i = 0; i < 65; ++i) {
        words += QStringLiteral("budget ");
    }
    model.setText(words);
    controller.submit();
    settle();
    EXPECT_TRUE(model.queryShortened());
    // The note goes on a second line under the count.
    EXPECT_EQ(controller.resultsHeader(english), "1 result\n" + note);

    // With "zebra" first, the shortened query still contains it, so nothing matches and the note
    // replaces the no-match message.
    model.setText(QStringLiteral("zebra ") + words);
    controller.submit();
    settle();
    EXPECT_EQ(controller.emptyState(), (SearchTexts::EmptyState{"magnifyingglass", "No matches", note}));

    // A text within the bounds says nothing of it; nor does the list of recent moments.
    for (const QString& text : {QStringLiteral("budget"), QString()}) {
        model.setText(text);
        controller.submit();
        settle();
        EXPECT_FALSE(model.queryShortened());
        EXPECT_FALSE(controller.resultsHeader(english).contains(note));
    }
}

TEST_F(SearchScreenControllerTest, TheAppMenuOffersTheFortyBusiestApps) {
    std::vector<ostrel::AppCount> apps;
    // Counts fall from 100 to 56, so the apps arrive ordered busiest first.
    for (int index = 0; index < 45; ++index) {
        apps.push_back(
            {"org.example.app" + std::to_string(index), "App " + std::to_string(index), 100 - index});
    }
    model.setApps(apps);
    const auto items = controller.appMenuItems();
    // appMenuLimit caps the 45 apps; the last item offered is app39, the fortieth.
    ASSERT_EQ(items.size(), SearchScreenController::appMenuLimit);
    EXPECT_EQ(items.front(), (SearchTexts::AppItem{"org.example.app0", "App 0 (100)"}));
    EXPECT_EQ(items.back().bundleID, "org.example.app39");

    struct Case {
        std::optional<std::string> filter;
        const char* title;
    };
    // appFilterTitle uses the app's name when model.apps() lists it, even past the menu limit, and
    // the bundle ID itself when it is unknown.
    for (const Case& c : std::vector<Case>{{std::nullopt, "All apps"},
                                           {"org.example.app3", "App 3"},
                                           {"org.example.app44", "App 44"}, // listed, though not offered
                                           {"org.example.gone", "org.example.gone"}}) {
        EXPECT_EQ(SearchTexts::appFilterTitle(c.filter, model.apps()).toStdString(), c.title);
    }
    // A "%" in a name is the name's own.
    EXPECT_EQ(SearchTexts::appItemTitle({"x", "50%1 off", 3}, true).toStdString(), "50%1 off (3)");
}

TEST_F(SearchScreenControllerTest, OnlyWebAndFileAddressesOpenAsLinks) {
    struct Case {
        std::optional<std::string> url;
        bool opens;
    };
    // Only the http, https and file schemes open, compared without regard to case; lookalike
    // prefixes, other schemes, relative text, an empty string and no address all give nullopt.
    for (const Case& c : std::vector<Case>{
             {"https://example.com/a?b=1", true},
             {"HTTP://example.com", true},
             {"file:///home/user/notes.txt", true},
             {"httpx://example.com", false},
             {"http-evil:payload", false},
             {"javascript:alert(1)", false},
             {"vscode://file/etc/passwd", false},
             {"example.com/relative", false},
             {"", false},
             {std::nullopt, false},
         }) {
        EXPECT_EQ(SearchScreenController::link(hitWith(c.url)).has_value(), c.opens)
            << c.url.value_or("(none)");
    }

    // A rejected address records nothing, not even a find.
    controller.openLink(hitWith("httpx://example.com"));
    EXPECT_TRUE(calls.log.empty()) << "nothing opened, no find counted";
    controller.openLink(hitWith("https://example.com/a"));
    controller.openInTimeline(hitWith(std::nullopt));
    // Each opened link or timeline records a find first; openInTimeline needs no address.
    EXPECT_EQ(calls.log,
              (std::vector<std::string>{"find", "open https://example.com/a", "find", "timeline 7 1000"}));
}

TEST_F(SearchScreenControllerTest, DeletingARowRemovesTheMomentAndSearchesAgain) {
    const std::int64_t kept =
        store(Moment(now - 120).app("org.example.notes", "Notes").title("A").lines({"plan"}));
    const std::int64_t gone =
        store(Moment(now - 60).app("org.example.mail", "Mail").title("B").lines({"plan"}));
    model.setText("plan");
    controller.submit();
    settle();
    ASSERT_EQ(model.results().size(), 2u);
    // The newer moment, gone (now - 60), is the hit selected after the search.
    const ostrel::SearchHit target = *model.selectedHit();
    ASSERT_EQ(target.frame.id, gone);

    controller.deleteMoment(target);
    settle();
    EXPECT_EQ(calls.log, std::vector<std::string>{"delete " + std::to_string(gone)}) << "no find counted";
    EXPECT_EQ(ids(model.results()), std::vector<std::int64_t>{kept});
    // With the selected moment deleted, the selection moves to the remaining hit.
    EXPECT_EQ(model.selection(), kept);
    EXPECT_FALSE(hub.readSync([&](ostrel::MemoryStore& store) { return store.frame(gone).has_value(); }));
}

TEST_F(SearchScreenControllerTest, PreviewTermsFollowTheTypedTextAlone) {
    model.setText("\"annual report\" site:example.com app:mail");
    model.setAppFilter(std::string("org.example.mail"));
    model.setRange(SearchModel::Range::day);
    // Terms come from the text only: the quoted phrase gives its words, the site: value is split
    // at the dot, and the app: operator, the app filter and the range add nothing.
    EXPECT_EQ(controller.highlightTerms(), (std::vector<std::string>{"annual", "report", "example", "com"}));
}
