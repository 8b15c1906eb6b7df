// The app model's figures, finds, permissions and navigation.
#include "AppModelFixture.h"

#include "Support/Moment.h"

#include <QSignalSpy>

namespace vesperline::testing {
namespace {

using Section = AppModel::Section;

class AppModelStatisticsTest : public AppModelFixture {};

// The store is seeded inside hub().sync so its writes are done before refreshStats reads them: two
// frames, one of them with queued OCR, and statistics rows for friday and for the day before it.
TEST_F(AppModelStatisticsTest, RefreshReadsTodayTheStorageAndTheBacklog) {
    launch();
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.insertFrame(testsupport::Moment(friday - 60).app("org.example.editor").lines({"one"}));
        store.insertFrame(testsupport::Moment(friday - 30).ocr(ostrel::OCRState::queued));
        store.addStats(ostrel::MemoryStore::dayKey(friday), ostrel::StatsDelta{.framesSaved = 2});
        store.addStats(ostrel::MemoryStore::dayKey(friday - 86400), ostrel::StatsDelta{.framesSaved = 9});
    });
    model->refreshStats();
    // The refresh runs asynchronously, so eventually polls until the frame count reaches 2, and
    // the other figures are read only after that.
    ASSERT_TRUE(eventually([&] { return model->storage().frameCount == 2; }));
    ASSERT_TRUE(model->today().has_value());
    // The answer is 2 and not 2 + 9 = 11, because the row keyed to friday - 86400 belongs to the
    // previous day.
    EXPECT_EQ(model->today()->framesSaved, 2) << "today's row only";
    // Only the frame whose OCR state is queued counts toward the backlog, so the answer is 1.
    EXPECT_EQ(model->pendingOCR(), 1);
    // The figures notify on every refresh, also when nothing changed.
    QSignalSpy storage(model.get(), &AppModel::storageChanged);
    // Both spies are made after the first refresh, so they count only the signals sent by the
    // second refresh.
    QSignalSpy today(model.get(), &AppModel::todayChanged);
    model->refreshStats();
    EXPECT_TRUE(eventually([&] { return storage.count() > 0 && today.count() > 0; }));
}

// Both tables are read successfully once, then renamed. The failed refresh must clear today,
// report a backlog of 0 and keep the last storage figures, and it must not treat the failure as
// damage to the file.
TEST_F(AppModelStatisticsTest, FailedReadsLeaveNoTodayKeepTheStorageAndCountNoBacklog) {
    launch();
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.insertFrame(testsupport::Moment(friday - 30).ocr(ostrel::OCRState::queued));
        store.addStats(ostrel::MemoryStore::dayKey(friday), ostrel::StatsDelta{.framesSaved = 1});
    });
    model->refreshStats();
    ASSERT_TRUE(eventually([&] { return model->today().has_value() && model->pendingOCR() == 1; }));
    // The breakdown is copied now so that it can be compared whole, with operator==, after the
    // refresh fails.
    const ostrel::StorageBreakdown before = model->storage();
    ASSERT_EQ(before.frameCount, 1);
    model->hub().sync([](ostrel::MemoryStore& store) {
        // The tables are renamed inside sync, so the next refresh finds neither of them while the
        // database file itself still opens.
        store.db().execute("ALTER TABLE daily_stats RENAME TO daily_stats_gone");
        store.db().execute("ALTER TABLE frames RENAME TO frames_gone");
    });
    model->refreshStats();
    ASSERT_TRUE(eventually([&] { return !model->today().has_value() && model->pendingOCR() == 0; }));
    EXPECT_EQ(model->storage(), before);
    EXPECT_FALSE(model->handlingDamage()) << "a missing table is no damaged file";
}

// The timer runs on the fixture's delays and not on wall time, so the test decides exactly when
// each tick falls.
TEST_F(AppModelStatisticsTest, TheStatisticsTimerRefreshesEveryMinute) {
    launch();
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.addStats(ostrel::MemoryStore::dayKey(friday), ostrel::StatsDelta{.framesSaved = 3});
    });
    delays.advance(AppModel::statsInterval - 1);
    // drain runs whatever is pending; a refresh that had fired one unit early would already show
    // today here.
    drain();
    EXPECT_FALSE(model->today().has_value());
    delays.advance(1);
    ASSERT_TRUE(eventually([&] { return model->today().has_value(); }));
    model->hub().sync([&](ostrel::MemoryStore& store) {
        store.addStats(ostrel::MemoryStore::dayKey(friday), ostrel::StatsDelta{.framesSaved = 1});
    });
    // addStats adds to friday's existing row, so after this tick framesSaved is 3 + 1 = 4.
    delays.advance(AppModel::statsInterval);
    EXPECT_TRUE(eventually([&] { return model->today()->framesSaved == 4; }));
}

// A find counts only if two minutes have passed since the last counted one. With finds at 0, 60
// and 130 seconds, the first and third count, giving a total of 2. Only those two counted finds
// emit findsChanged, and the total is written to the meta key finds_total.
TEST_F(AppModelStatisticsTest, FindsCountOncePerTwoMinutesAreStoredAndRollWithTheMonth) {
    clock.setNow(1740690000); // Friday 28 February 2025, 00:00 in Istanbul
    launch();
    QSignalSpy finds(model.get(), &AppModel::findsChanged);
    model->recordFind();
    clock.advance(60);
    // This find falls 60 seconds after the counted one, inside the two minutes, so the total stays
    // at 1.
    model->recordFind();
    EXPECT_EQ(model->finds().total, 1);
    clock.advance(70);
    // This find falls 130 seconds after the first counted one, so it counts.
    model->recordFind();
    EXPECT_EQ(model->finds().total, 2);
    EXPECT_EQ(model->finds().thisMonth, 2);
    EXPECT_EQ(finds.count(), 2) << "a find that does not count changes nothing";
    EXPECT_EQ(meta("finds_total"), "2");

    // A day later the refresh moves the month key on. thisMonth starts again at 0, while the
    // all-time total keeps its value of 2.
    clock.advance(86400);
    model->refreshStats();
    EXPECT_EQ(model->finds().month, "2025-03");
    EXPECT_EQ(model->finds().thisMonth, 0);
    EXPECT_EQ(model->finds().total, 2);

    // restart builds a new model over the same store, and the total comes back from the stored
    // meta value.
    restart();
    EXPECT_TRUE(eventually([&] { return model->finds().total == 2; })) << "read back at start";
}

TEST_F(AppModelStatisticsTest, PermissionsAndTheModelsAvailabilityAreReadAgainOnRequest) {
    languageModel.setUnavailability(platform::LanguageModel::Unavailability::notRunning);
    launch();
    QSignalSpy accessibilityChanges(model.get(), &AppModel::accessibilityPermissionChanged);
    QSignalSpy screenChanges(model.get(), &AppModel::screenPermissionChanged);
    EXPECT_TRUE(model->accessibilityPermission());
    accessibility.trusted = false;
    // Calling this twice with the same value emits only one signal, which shows the signal fires
    // only on a change. The screen permission does not change, so it sends nothing.
    model->refreshPermissions();
    model->refreshPermissions();
    EXPECT_FALSE(model->accessibilityPermission());
    EXPECT_EQ(accessibilityChanges.count(), 1);
    EXPECT_EQ(screenChanges.count(), 0);

    ASSERT_TRUE(eventually([&] {
        // The model's availability mirrors the AI service's message after the failed check of the
        // language model's server.
        return model->aiAvailability() == AIAvailability::unavailable(*model->ai().availabilityMessage());
    }));
    EXPECT_FALSE(model->aiAvailability().isAvailable());
    // The model's server is asked again once the wait after its failure has passed, not before.
    const int checks = languageModel.checks();
    // This refresh comes before the wait has passed, so it must not ask the server again. Only the
    // refresh made after firstRecheckWait adds a check, which gives checks + 1.
    model->refreshPermissions();
    languageModel.setUnavailability(std::nullopt);
    clock.advance(AIService::firstRecheckWait);
    model->refreshPermissions();
    EXPECT_TRUE(eventually([&] { return model->aiAvailability().isAvailable(); }));
    EXPECT_EQ(languageModel.checks(), checks + 1);
}

// Each open call sets the section and the request and opens the main window. Asking for the same
// section twice emits sectionChanged once, yet every request gets a new id.
TEST_F(AppModelStatisticsTest, NavigationSetsWhatTheMainWindowShowsAndOpensIt) {
    launch();
    QSignalSpy sections(model.get(), &AppModel::sectionChanged);
    model->openTimeline(42, friday - 100);
    const TimelineRequest first = *model->timelineRequest();
    model->openTimeline(42, friday - 100);
    EXPECT_EQ(model->section(), Section::timeline);
    EXPECT_EQ(sections.count(), 1);
    EXPECT_EQ(model->timelineRequest()->frameID, 42);
    EXPECT_EQ(model->timelineRequest()->date, friday - 100);
    EXPECT_NE(model->timelineRequest()->id, first.id) << "asking again is a new request";
    EXPECT_NE(*model->timelineRequest(), first);

    model->openTimelineAtDate(friday - 86400);
    // Opening at a date sets no frame, only the date.
    EXPECT_EQ(model->timelineRequest()->frameID, std::nullopt);
    EXPECT_EQ(model->timelineRequest()->date, friday - 86400);
    // Clearing the request does not open the window, so it adds nothing to windows.opens.
    model->setTimelineRequest(std::nullopt);

    model->openSearch("harbour");
    EXPECT_EQ(model->searchSeed(), "harbour");
    EXPECT_EQ(model->section(), Section::search);
    model->openSection(Section::journal);
    EXPECT_EQ(model->section(), Section::journal);
    // The count is 5: two openTimeline calls, then openTimelineAtDate, openSearch and openSection.
    EXPECT_EQ(windows.opens, 5);

    model->setWindows(nullptr);
    model->openSection(Section::ask);
    // With no window manager, only the window opening is skipped.
    EXPECT_EQ(model->section(), Section::ask) << "without a window manager the state still changes";
}

TEST(AppModelSectionTest, SectionsHaveRawValuesAndTitles) {
    // The rows are in the order allSections must return. Raw values are matched exactly, so an
    // unknown name and a different case both give nullopt.
    const std::vector<std::tuple<Section, const char*, const char*>> table{
        {Section::search, "search", "Search"},          {Section::timeline, "timeline", "Timeline"},
        {Section::journal, "journal", "Journal"},       {Section::ask, "ask", "Ask"},
        {Section::resources, "resources", "Resources"},
    };
    std::vector<Section> order;
    for (const auto& [section, raw, title] : table) {
        EXPECT_EQ(AppModel::rawValue(section), raw);
        EXPECT_EQ(AppModel::sectionFromRaw(raw), section);
        EXPECT_EQ(AppModel::title(section), title);
        order.push_back(section);
    }
    EXPECT_EQ(AppModel::allSections(), order);
    EXPECT_EQ(AppModel::sectionFromRaw("settings"), std::nullopt);
    EXPECT_EQ(AppModel::sectionFromRaw("Ask"), std::nullopt);
}

} // namespace
} // namespace vesperline::testing
