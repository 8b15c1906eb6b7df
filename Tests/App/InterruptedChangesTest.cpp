#include "Store/PendingDeletions.h"
#include "Store/RetentionManager.h"
#include "Store/StoreHub.h"
#include "Support/KilledChild.h"
#include "Support/ManualClock.h"
#include "Support/Moment.h"
#include "Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace vesperline;
namespace fs = std::filesystem;

namespace {

constexpr ostrel::Time today = 1767268800; // 2026-01-01 12:00 UTC
constexpr ostrel::Time dayStart = today - 12 * 3600;
constexpr int keptMoments = 12;   // yesterday, in segment file "kept.mp4"
constexpr int deletedMoments = 9; // today, in segment file "today.mp4", deleted by "Delete today"

// A memory of two days, each in a segment file of its own, and what becomes of it when the app is
// killed in the middle of a change and started again.
class InterruptedChangesTest : public testing::Test {
  protected:
    InterruptedChangesTest() {
        addKeptDay();
        addToday();
    }
    void addKeptDay() { addSegment("kept.mp4", dayStart - 86400 + 3600, keptMoments); }
    void addToday() { addSegment("today.mp4", dayStart + 3600, deletedMoments); }
    void addSegment(const std::string& name, ostrel::Time start, int moments) {
        StoreHub hub(data_.path(), clock_);
        addSegment(hub, name, start, moments);
    }

    static void addSegment(StoreHub& hub, const std::string& name, ostrel::Time start, int moments) {
        const std::string path = "segments/2026-01-01/" + name;
        fs::create_directories(hub.frameFile(path).parent_path());
        std::ofstream(hub.frameFile(path)) << "pictures";
        hub.sync([&](ostrel::MemoryStore& store) {
            store.db().transaction([&] {
                const std::int64_t segment = store.openSegment(path, 1, start, 640, 400);
                for (int index = 0; index < moments; ++index) {
                    store.insertFrame(testsupport::Moment(start + 60.0 * index)
                                          .app("org.example.editor")
                                          .title(name)
                                          .inSegment(segment, index)
                                          .lines({name + " line " + std::to_string(index)}));
                }
                store.closeSegment(segment, start + 60.0 * (moments - 1), moments, 8);
            });
        });
    }

    // A hub on the data folder that kills the process when it reaches `step`.
    std::unique_ptr<StoreHub> hubKilledAt(const std::string& step) {
        auto hub = std::make_unique<StoreHub>(data_.path(), clock_);
        hub->setStepHook([step](std::string_view reached) {
            if (reached == step) {
                testsupport::killHere();
            }
        });
        return hub;
    }
    static RetentionManager::Rewriter noRewrites() {
        return [](const fs::path&, const std::set<std::int64_t>&, const fs::path&,
                  float) -> SegmentRewriteResult { throw std::runtime_error("no rewrite is expected"); };
    }
    // "Delete today", then the rewrite of the segments it touched, as the app does it.
    static void deleteToday(StoreHub& hub, const ostrel::Clock& clock) {
        hub.sync([](ostrel::MemoryStore& store) {
            PendingDeletions::remember(store, dayStart, dayStart + 86400);
        });
        hub.passStep("test.deletionRemembered");
        hub.sync([](ostrel::MemoryStore& store) {
            PendingDeletions::deleteRange(store, dayStart, dayStart + 86400);
        });
        RetentionManager retention(
            hub, noRewrites(), [](const std::string&) {}, clock);
        retention.drainPendingRewrites().waitForFinished();
    }

    // What the next start finds, once its clean-up is over.
    struct Found {
        std::int64_t kept = 0;    // moments of yesterday
        std::int64_t deleted = 0; // moments of today still there
        bool todayFile = false;   // the picture file of today's moments
        bool keptFile = false;
        std::int64_t pendingDeletions = 0;
    };
    Found startAgain() {
        StoreHub hub(data_.path(), clock_);
        RetentionManager retention(
            hub, noRewrites(), [](const std::string&) {}, clock_);
        retention.start();
        retention.drainPendingRewrites().waitForFinished(); // after the start's own clean-up
        Found found;
        hub.readSync([&](ostrel::MemoryStore& store) {
            const auto count = [&](ostrel::Time from, ostrel::Time to) {
                return store.db()
                    .scalarInt("SELECT COUNT(*) FROM frames WHERE ts >= ? AND ts < ?",
                               {ostrel::SQLValue::real(from), ostrel::SQLValue::real(to)})
                    .value_or(-1);
            };
            found.kept = count(dayStart - 86400, dayStart);
            found.deleted = count(dayStart, dayStart + 86400);
            found.pendingDeletions = store.metaValue("pending_deletions") ? 1 : 0;
        });
        found.todayFile = fs::exists(hub.frameFile("segments/2026-01-01/today.mp4"));
        found.keptFile = fs::exists(hub.frameFile("segments/2026-01-01/kept.mp4"));
        return found;
    }

    testsupport::DataFolder data_;
    testsupport::ManualClock clock_{today};
};

TEST_F(InterruptedChangesTest, ARebuildKilledBetweenItsRenamesIsCompletedByTheNextStart) {
    ASSERT_TRUE(testsupport::killedInChild([&] { hubKilledAt("rebuild.setAside")->rebuild(); }));
    ASSERT_FALSE(fs::exists(data_.path() / "ostrel.sqlite"));

    const Found found = startAgain();
    EXPECT_EQ(found.kept, keptMoments);
    EXPECT_EQ(found.deleted, deletedMoments);
    EXPECT_FALSE(fs::exists(data_.path() / "ostrel-rebuilding.sqlite"));
}

TEST_F(InterruptedChangesTest, ADeletionKilledBeforeItsCommitIsFinishedByTheNextStart) {
    ASSERT_TRUE(
        testsupport::killedInChild([&] { deleteToday(*hubKilledAt("test.deletionRemembered"), clock_); }));
    {
        // The kill came before anything was deleted.
        ostrel::MemoryStore untouched(data_.path() / "ostrel.sqlite", true);
        EXPECT_EQ(untouched.db().scalarInt("SELECT COUNT(*) FROM frames"), keptMoments + deletedMoments);
    }
    const Found found = startAgain();
    EXPECT_EQ(found.kept, keptMoments);
    EXPECT_EQ(found.deleted, 0);
    EXPECT_FALSE(found.todayFile);
    EXPECT_TRUE(found.keptFile);
    EXPECT_EQ(found.pendingDeletions, 0);
}

TEST_F(InterruptedChangesTest, PicturesOfDeletedMomentsAreRemovedByTheNextStart) {
    // Killed between a deleted segment's file and its row.
    ASSERT_TRUE(
        testsupport::killedInChild([&] { deleteToday(*hubKilledAt("segment.fileRemoved"), clock_); }));
    Found found = startAgain();
    EXPECT_EQ(found.kept, keptMoments);
    EXPECT_EQ(found.deleted, 0);
    EXPECT_FALSE(found.todayFile);
    EXPECT_TRUE(found.keptFile);

    // As an earlier version left it: the row gone before its file, the rewrite still queued.
    addToday();
    {
        StoreHub hub(data_.path(), clock_);
        hub.sync([](ostrel::MemoryStore& store) {
            const std::int64_t segment =
                store.db().scalarInt("SELECT id FROM segments WHERE path LIKE '%today.mp4'").value_or(0);
            store.deleteRange(dayStart, dayStart + 86400);
            store.detachFrames(segment, 0);
            store.deleteSegment(segment);
        });
        fs::last_write_time(hub.frameFile("segments/2026-01-01/today.mp4"),
                            fs::file_time_type::clock::now() - std::chrono::minutes(10));
    }
    found = startAgain();
    EXPECT_FALSE(found.todayFile);
    EXPECT_TRUE(found.keptFile);
}

TEST_F(InterruptedChangesTest, AnEraseKilledHalfWayIsFinishedByTheNextStart) {
    for (const char* step : {"erase.started", "erase.databaseRemoved"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(testsupport::killedInChild([&] { hubKilledAt(step)->eraseAll({}); }));
        const Found found = startAgain();
        EXPECT_EQ(found.kept + found.deleted, 0);
        EXPECT_FALSE(found.todayFile);
        EXPECT_FALSE(found.keptFile);
        EXPECT_FALSE(fs::exists(data_.path() / "ostrel-erasing"));
    }
}

// Kills at every step of a deletion, an erase and a rebuild, round after round on a memory that
// grows: no moment the user kept is lost, and no picture of a deleted moment stays on disk.
TEST_F(InterruptedChangesTest, AKillSeriesLosesNoMomentAndLeavesNoPictureOfADeletedOne) {
    const std::vector<std::string> deletionSteps = {"test.deletionRemembered", "segment.fileRemoved"};
    std::int64_t kills = 0;
    std::int64_t lostMoments = 0;
    std::int64_t picturesLeft = 0;
    for (int round = 0; round < 5; ++round) {
        for (const std::string& step : deletionSteps) {
            addToday();
            kills += testsupport::killedInChild([&] { deleteToday(*hubKilledAt(step), clock_); }) ? 1 : 0;
            const Found found = startAgain();
            lostMoments += keptMoments - found.kept;
            picturesLeft += found.deleted + (found.todayFile ? 1 : 0);
        }
        clock_.advance(60); // each set-aside copy has a stamp of its own
        kills += testsupport::killedInChild([&] { hubKilledAt("rebuild.setAside")->rebuild(); }) ? 1 : 0;
        lostMoments += keptMoments - startAgain().kept;
        for (const char* step : {"erase.started", "erase.databaseRemoved"}) {
            // The erased memory is the one deleted; the kept day is made again for the next round.
            kills += testsupport::killedInChild([&] { hubKilledAt(step)->eraseAll({}); }) ? 1 : 0;
            const Found found = startAgain();
            picturesLeft += found.kept + found.deleted + (found.keptFile ? 1 : 0) + (found.todayFile ? 1 : 0);
            addKeptDay();
        }
    }
    std::cout << "kills " << kills << ", moments lost " << lostMoments
              << ", pictures of deleted moments left " << picturesLeft << '\n';
    EXPECT_EQ(kills, 25);
    EXPECT_EQ(lostMoments, 0);
    EXPECT_EQ(picturesLeft, 0);
}

} // namespace
