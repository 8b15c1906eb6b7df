/*
 * Drives RetentionManager against a real StoreHub in a temporary data folder, a manual clock and a
 * fake rewriter, and checks what it deletes, thins, keeps queued and sweeps from disk. The fixture
 * creates each segment's row and file together, so a test can then delete rows, files or frames to
 * set up the case it needs. Drains handle segments queued for rewrite after some of their frames
 * were deleted. Passes expire text and segments, thin old pictures, enforce a disk cap and sweep
 * leftover files. Several tests cover the guard against a wall clock that jumped: readings of time
 * since boot and a boot id, both replaceable on the manager, are weighed against kept readings and
 * the newest moments before anything old is deleted.
 */
#include "Store/RetentionManager.h"

#include "Platform/MediaError.h"
#include "Store/StoreHub.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/Moment.h"
#include "Support/TemporaryDirectory.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>

using namespace vesperline;
using ostrel::MemoryStore;
using ostrel::SegmentRecord;
namespace fs = std::filesystem;

namespace {

// Every time in the tests is an offset from this fixed instant, so the results never depend on
// when the tests run.
constexpr ostrel::Time now = 1767225600; // 2026-01-01 00:00 UTC
constexpr double day = 86400;

// A stand-in for the video rewriter: "copies" the kept indexes that exist in the source by writing
// their list to the destination, numbering them 0, 1, ... in index order.
class FakeRewriter {
  public:
    struct Call {
        fs::path source;
        std::set<std::int64_t> keep;
        fs::path destination;
    };
    // The returned Rewriter captures this object, so the FakeRewriter must outlive any manager
    // that uses it. The fixture and every test keep it as a member for that reason.
    RetentionManager::Rewriter function() {
        return [this](const fs::path& source, const std::set<std::int64_t>& keep, const fs::path& destination,
                      float) {
            // Calls can arrive from the manager's worker thread while the test thread reads calls,
            // so every access goes through the mutex.
            std::lock_guard lock(mutex);
            calls.push_back({source, keep, destination});
            if (failure) {
                // Leaves a partly written destination behind before throwing, so tests can check
                // that the manager removes it after a failed rewrite.
                std::ofstream(destination) << "half";
                throw *failure;
            }
            SegmentRewriteResult result;
            // Kept indexes are numbered densely in set order. For example, keep {1, 3} gives the
            // mapping 1→0 and 3→1 with frameCount 2. Indexes at or above framesPerFile count as
            // missing from the source and are dropped.
            for (const std::int64_t index : keep) {
                if (index < framesPerFile) {
                    result.mapping[index] = result.frameCount++;
                }
            }
            // When nothing is kept, no destination file is written and bytes, width and height
            // stay at their defaults, which models a rewrite that yields an empty file.
            if (result.frameCount > 0) {
                std::ofstream(destination) << std::string(static_cast<std::size_t>(result.frameCount), 'f');
                result.bytes = result.frameCount;
                result.width = 640;
                result.height = 400;
            }
            return result;
        };
    }
    std::mutex mutex;
    std::vector<Call> calls;
    // When set, every call fails with this error after recording the call. Tests reset it to let
    // later drains succeed.
    std::optional<platform::MediaError> failure;
    // How many frames the imaginary source file holds; kept indexes beyond it are treated as
    // absent.
    std::int64_t framesPerFile = 1000;
};

class RetentionManagerTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: the clock before the hub that reads it, and the
    // manager last, after the rewriter and the forgotten list its callbacks use. The third
    // constructor argument records each path the manager reports, under its own mutex, because it
    // may be called off the test thread.
    RetentionManagerTest()
        : clock_(now), hub_(dataDirectory_.path(), clock_), manager_(
                                                                hub_, rewriter_.function(),
                                                                [this](const std::string& path) {
                                                                    std::lock_guard lock(forgottenMutex_);
                                                                    forgotten_.push_back(path);
                                                                },
                                                                clock_) {
        // Tests decide which segment paths count as still being written by filling openPaths_.
        manager_.openSegmentPaths = [this] { return openPaths_; };
        // Time moves as the test clock says, asleep or not.
        manager_.timeSinceBoot = [this] { return clock_.uptime(); };
    }

    // A closed segment of `frames` moments, one a minute from `start`, each with a picture at its index.
    SegmentRecord addSegment(const std::string& name, ostrel::Time start, int frames,
                             std::int64_t bytes = 1000, bool closed = true,
                             const std::string& title = "Doc") {
        // Every segment lives in the same day folder, so the paths the tests build by hand
        // elsewhere match these.
        const std::string path = "segments/2025-10-01/" + name;
        const fs::path file = hub_.frameFile(path);
        fs::create_directories(file.parent_path());
        // A real file is needed because drains, expiry and the sweep check or delete it on disk.
        std::ofstream(file) << "video";
        // Opening the segment, inserting its moments and closing it happen in one transaction, so
        // the manager never sees a half-built segment.
        const std::int64_t id = hub_.sync([&](MemoryStore& store) {
            return store.db().transaction([&] {
                const std::int64_t segment = store.openSegment(path, 1, start, 640, 400);
                for (int index = 0; index < frames; ++index) {
                    // Each moment stands one minute after the previous one, at the same index in
                    // the segment as in the loop, with one text line naming its index.
                    store.insertFrame(testsupport::Moment(start + 60.0 * index)
                                          .app("org.example.editor")
                                          .title(title)
                                          .inSegment(segment, index)
                                          .lines({"line " + std::to_string(index)}));
                }
                // An unclosed row models a segment still being recorded. The drain and sweep tests
                // rely on it staying untouched even when the path is not listed as open.
                if (closed) {
                    // The end is the last moment's time. The max keeps it at start when frames is
                    // zero, rather than a minute before.
                    store.closeSegment(segment, start + 60.0 * std::max(frames - 1, 0), frames, bytes);
                }
                return segment;
            });
        });
        // Returns the row as stored, so callers see the id and path the store assigned.
        return *segmentRow(id);
    }
    // A moment of a minute ago, without a picture.
    void keepAMomentOfNow() {
        hub_.sync([this](MemoryStore& store) { store.insertFrame(testsupport::Moment(clock_.now() - 60)); });
    }
    // Moments without pictures of each of the last three days up to a minute ago: the memory shows
    // that the clock is right.
    static constexpr std::int64_t momentsOfTheLastDays = 4;
    // Without recent moments, the clock guard exercised in the later tests could find no moments
    // agreeing with the clock and hold the pass back. Many tests call this before a pass so that
    // deletion goes ahead.
    void keepMomentsOfTheLastDays() {
        hub_.sync([this](MemoryStore& store) {
            for (const double ago : {3 * day, 2 * day, day, 60.0}) {
                store.insertFrame(testsupport::Moment(clock_.now() - ago));
            }
        });
    }
    std::optional<SegmentRecord> segmentRow(std::int64_t id) {
        return hub_.readSync([id](MemoryStore& store) { return store.segment(id); });
    }
    std::vector<ostrel::FrameRecord> framesOf(std::int64_t id) {
        return hub_.readSync([id](MemoryStore& store) { return store.framesInSegment(id); });
    }
    std::vector<std::int64_t> pending() {
        return hub_.readSync([](MemoryStore& store) { return store.pendingRewrites(); });
    }
    void deleteFrames(const std::vector<std::int64_t>& ids) {
        hub_.sync([&](MemoryStore& store) { store.deleteFrames(ids); });
    }
    fs::path fileOf(const SegmentRecord& segment) const { return hub_.frameFile(segment.path); }
    static ostrel::RetentionPolicy policy(std::int64_t fullImageDays, std::int64_t keyframeDays,
                                          std::int64_t textDays, std::int64_t cap) {
        return {fullImageDays, keyframeDays, textDays, cap};
    }
    // Waits for the pass to finish, so assertions see its effects. By default the pass is never
    // asked to stop.
    void runPass(
        const ostrel::RetentionPolicy& policy, bool heavyWork = true,
        std::function<bool()> shouldStop = [] { return false; }) {
        manager_.runPass(policy, heavyWork, std::move(shouldStop)).waitForFinished();
    }

    testsupport::DataFolder dataDirectory_;
    testsupport::ManualClock clock_;
    StoreHub hub_;
    FakeRewriter rewriter_;
    std::mutex forgottenMutex_;
    std::vector<std::string> forgotten_;
    std::set<std::string> openPaths_;
    // Declared last so that it is destroyed first, before the hub, rewriter and list that its
    // callbacks refer to.
    RetentionManager manager_;
};

// Deleting moments 0, 2 and 4 of five leaves 1 and 3. The drain must copy just those, renumber
// them 0 and 1, and retire the old row and file.
TEST_F(RetentionManagerTest, DrainCopiesTheRemainingFramesToANewFileBesideTheOld) {
    const SegmentRecord segment = addSegment("1-1759300000000.mp4", now - 5 * day, 5);
    const std::vector<ostrel::FrameRecord> frames = framesOf(segment.id);
    deleteFrames({frames[0].id, frames[2].id, frames[4].id});

    manager_.drainPendingRewrites().waitForFinished();

    // One rewrite, of the kept indexes only.
    ASSERT_EQ(rewriter_.calls.size(), 1u);
    EXPECT_EQ(rewriter_.calls[0].keep, (std::set<std::int64_t>{1, 3}));
    EXPECT_FALSE(segmentRow(segment.id));
    EXPECT_FALSE(fs::exists(fileOf(segment)));
    EXPECT_TRUE(pending().empty());
    // The old path is reported through the third constructor callback once its file is gone.
    EXPECT_EQ(forgotten_, std::vector<std::string>{segment.path});

    const ostrel::FrameRecord moved =
        hub_.readSync([&](MemoryStore& store) { return *store.frame(frames[3].id); });
    ASSERT_TRUE(moved.segmentID);
    const SegmentRecord rewritten = *segmentRow(*moved.segmentID);
    // The new file sits in the old file's folder under the old name plus a dash and eight hex
    // digits.
    EXPECT_TRUE(
        std::regex_match(rewritten.path, std::regex("segments/2025-10-01/1-1759300000000-[0-9a-f]{8}\\.mp4")))
        << rewritten.path;
    EXPECT_TRUE(fs::exists(fileOf(rewritten)));
    EXPECT_EQ(rewritten.frameCount, 2);
    // The new row's start and end come from the moments it kept, not from the old segment.
    EXPECT_EQ(rewritten.start, frames[1].timestamp);
    EXPECT_EQ(rewritten.end, frames[3].timestamp);
    const std::vector<ostrel::FrameRecord> kept = framesOf(rewritten.id);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, frames[1].id);
    EXPECT_EQ(kept[0].segmentIndex, 0);
    EXPECT_EQ(kept[1].id, frames[3].id);
    EXPECT_EQ(kept[1].segmentIndex, 1);
}

// When no moment is left, there is nothing to copy, so the rewriter is never called and the row
// and file just go.
TEST_F(RetentionManagerTest, DrainDeletesASegmentWhoseEveryFrameWasDeleted) {
    const SegmentRecord segment = addSegment("1-1.mp4", now - 5 * day, 2);
    const std::vector<ostrel::FrameRecord> frames = framesOf(segment.id);
    deleteFrames({frames[0].id, frames[1].id});

    manager_.drainPendingRewrites().waitForFinished();

    EXPECT_TRUE(rewriter_.calls.empty());
    EXPECT_FALSE(segmentRow(segment.id));
    EXPECT_FALSE(fs::exists(fileOf(segment)));
    EXPECT_TRUE(pending().empty());
}

// Two kinds of open segment: one closed but listed by openSegmentPaths, and one whose row was
// never closed. Both stay queued in id order with their files in place.
TEST_F(RetentionManagerTest, DrainLeavesSegmentsStillBeingWrittenQueued) {
    const SegmentRecord listedOpen = addSegment("1-1.mp4", now - 5 * day, 2);
    const SegmentRecord rowOpen = addSegment("1-2.mp4", now - 4 * day, 2, 1000, false);
    openPaths_ = {listedOpen.path};
    deleteFrames({framesOf(listedOpen.id)[0].id, framesOf(rowOpen.id)[0].id});

    manager_.drainPendingRewrites().waitForFinished();

    EXPECT_TRUE(rewriter_.calls.empty());
    EXPECT_EQ(pending(), (std::vector<std::int64_t>{listedOpen.id, rowOpen.id}));
    EXPECT_TRUE(fs::exists(fileOf(listedOpen)));
    EXPECT_TRUE(fs::exists(fileOf(rowOpen)));
}

// Only invalidData means the source file holds nothing worth keeping. Unreadable and other errors
// leave the segment, its file and its queue entry, so a later drain can try again.
TEST_F(RetentionManagerTest, AFailedRewriteDeletesOnlyASegmentWhoseFileHoldsNothing) {
    using Kind = platform::MediaError::Kind;
    const struct {
        Kind kind;
        const char* error;
        bool deleted;
    } cases[] = {
        {Kind::invalidData, "the file holds no decodable video", true},
        // Could not be reached now: trying again later may succeed, so nothing may be lost.
        {Kind::unreadable, "Could not open the file: Too many open files", false},
        {Kind::unreadable, "Could not read a frame: Input/output error", false},
        {Kind::other, "Could not complete the file", false},
    };
    int name = 0;
    for (const auto& c : cases) {
        // A fresh segment for each case; its first moment is deleted so that the segment is queued
        // for one rewrite.
        const SegmentRecord segment = addSegment("1-" + std::to_string(++name) + ".mp4", now - 5 * day, 3);
        const std::vector<ostrel::FrameRecord> frames = framesOf(segment.id);
        deleteFrames({frames[0].id});
        rewriter_.calls.clear();
        rewriter_.failure = platform::MediaError(c.kind, c.error);

        testsupport::LogCapture log;
        manager_.drainPendingRewrites().waitForFinished();

        // Each failure is logged once with the error text after a fixed prefix.
        EXPECT_EQ(log.count(QString("storage: Segment rewrite failed: ") + c.error), 1) << c.error;
        ASSERT_EQ(rewriter_.calls.size(), 1u) << c.error;
        // The partial file the fake rewriter wrote must be removed in every case.
        EXPECT_FALSE(fs::exists(rewriter_.calls[0].destination)) << c.error;
        EXPECT_EQ(fs::exists(fileOf(segment)), !c.deleted) << c.error;
        EXPECT_EQ(segmentRow(segment.id).has_value(), !c.deleted) << c.error;
        EXPECT_EQ(pending(), c.deleted ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{segment.id})
            << c.error;
        const auto left = hub_.readSync([&](MemoryStore& store) { return *store.frame(frames[1].id); });
        // When the segment is deleted, the moments it held keep their rows but lose their picture:
        // dropped and with no segment.
        EXPECT_EQ(left.imageState, c.deleted ? ostrel::ImageState::dropped : ostrel::ImageState::segment)
            << c.error;
        EXPECT_EQ(left.segmentID.has_value(), !c.deleted) << c.error;
        // Takes a kept segment off the queue, so the next case's drain sees only its own segment.
        hub_.sync([&](MemoryStore& store) { store.clearPendingRewrite(segment.id); });
    }

    // Once the file can be read again, the kept segment is rewritten after all.
    const SegmentRecord segment = addSegment("1-9.mp4", now - 5 * day, 3);
    deleteFrames({framesOf(segment.id)[0].id});
    // The first drain fails and keeps the segment queued; once the failure is cleared, the second
    // drain rewrites it and empties the queue.
    rewriter_.failure = platform::MediaError(Kind::unreadable, "Too many open files");
    manager_.drainPendingRewrites().waitForFinished();
    rewriter_.failure.reset();
    manager_.drainPendingRewrites().waitForFinished();
    EXPECT_FALSE(segmentRow(segment.id));
    EXPECT_TRUE(pending().empty());
}

// Renaming a table makes reading the segment row or its frames fail. The drain must log the
// failure and keep the segment rather than treat the failure as "no row" or "no frames", which
// would delete it.
TEST_F(RetentionManagerTest, AnUnreadSegmentRowOrFrameListIsNotTakenForNoneAndStaysQueued) {
    const struct {
        std::string table;
        const char* logged;
    } cases[] = {
        {"segments", "storage: Reading segment %1 failed: SQLite 1: no such table: segments"},
        {"frames", "storage: Reading the frames of segment %1 failed: SQLite 1: no such table: frames"}};
    for (const auto& [table, logged] : cases) {
        const SegmentRecord segment = addSegment("1-" + table + ".mp4", now - 5 * day, 3);
        deleteFrames({framesOf(segment.id)[0].id});
        // The table is renamed on the hub's own connection, so the manager's next read fails with
        // "no such table".
        hub_.sync(
            [&](MemoryStore& store) { store.db().execute("ALTER TABLE " + table + " RENAME TO away"); });

        testsupport::LogCapture log;
        manager_.drainPendingRewrites().waitForFinished();
        EXPECT_EQ(log.count(QString(logged).arg(segment.id)), 1) << log.lines().join("\n").toStdString();

        // Restored before the checks, since segmentRow and pending read the same tables.
        hub_.sync([&](MemoryStore& store) { store.db().execute("ALTER TABLE away RENAME TO " + table); });
        EXPECT_TRUE(rewriter_.calls.empty()) << table;
        EXPECT_TRUE(segmentRow(segment.id)) << table;
        EXPECT_TRUE(fs::exists(fileOf(segment))) << table;
        EXPECT_EQ(pending(), std::vector<std::int64_t>{segment.id}) << table;
        hub_.sync([&](MemoryStore& store) { store.clearPendingRewrite(segment.id); });
    }
}

// The segments hold 1000, 1000 and 500 moments, all 40 days old, and text is kept 30 days. The
// counts 2, 1, 0 at the shouldStop calls show one segment emptied and drained before each call,
// and the four recent moments survive.
TEST_F(RetentionManagerTest, TextExpiresInBatchesEachFollowedByADrain) {
    // 2,500 old moments over three segments that the first, second and third batch empty in turn.
    const ostrel::Time old = now - 40 * day;
    addSegment("1-1.mp4", old, 1000);
    addSegment("1-2.mp4", old + 1000 * 60, 1000);
    addSegment("1-3.mp4", old + 2000 * 60, 500);
    keepMomentsOfTheLastDays();
    std::vector<std::int64_t> segmentsLeftAtEachStop;
    // heavyWork is false and pictures and segments have no day limit, so only text expiry and its
    // drains act on these segments.
    runPass(policy(0, 0, 30, 0), false, [&] {
        segmentsLeftAtEachStop.push_back(
            hub_.readSync([](MemoryStore& store) { return store.storageBreakdown().segmentCount; }));
        return false;
    });
    EXPECT_EQ(segmentsLeftAtEachStop, (std::vector<std::int64_t>{2, 1, 0}));
    EXPECT_EQ(hub_.readSync([](MemoryStore& store) { return store.storageBreakdown().frameCount; }),
              momentsOfTheLastDays);
}

// Time since boot is driven by hand here, so wall clock and uptime can be made to disagree.
TEST_F(RetentionManagerTest, AClockMovedFarAheadDeletesNothingUntilItAgreesAgain) {
    double sinceBoot = 5000;
    manager_.timeSinceBoot = [&] { return sinceBoot; };
    const SegmentRecord recent = addSegment("1-1.mp4", now - 2 * day, 3);
    const ostrel::RetentionPolicy month = policy(7, 30, 30, 0);
    // The first pass keeps a reading of wall clock and uptime that later passes on this boot are
    // compared with.
    runPass(month); // trusted: nothing is that old yet
    ASSERT_EQ(framesOf(recent.id).size(), 3u);

    testsupport::LogCapture log;
    // The wall clock 400 days ahead three hours later (a dead clock battery, a wrong time server).
    clock_.advance(400 * day);
    sinceBoot += 3 * 3600;
    // The wall clock moved 400 days while uptime moved 3 hours: 9600 − 3 = 9597 hours unexplained,
    // so nothing is deleted although every segment now looks old.
    runPass(month);
    EXPECT_EQ(framesOf(recent.id).size(), 3u);
    EXPECT_TRUE(fs::exists(fileOf(recent)));
    EXPECT_EQ(log.count("The clock moved 9597 hours further than the time since the last clean-up"), 1);

    // A run of another boot, which no kept reading speaks for, judges the clock by the newest moment.
    RetentionManager fresh(
        hub_, rewriter_.function(), [](const std::string&) {}, clock_);
    fresh.bootID = [] { return "another boot"; };
    fresh.runPass(month, true, [] { return false; }).waitForFinished();
    EXPECT_EQ(framesOf(recent.id).size(), 3u);
    // The segment's newest moment stands two days before the old now, plus two minutes, and the
    // clock is 400 days past the old now, which gives the 402 days logged.
    EXPECT_EQ(log.count("The clock stands 402 days past the newest moment"), 1);

    // A clock that agrees deletes as before: 40 days on, with moments of the last days kept meanwhile.
    clock_.setNow(now + 40 * day);
    sinceBoot += 40 * day - 3 * 3600;
    keepMomentsOfTheLastDays();
    runPass(month);
    EXPECT_TRUE(framesOf(recent.id).empty());
    EXPECT_FALSE(fs::exists(fileOf(recent)));
}

// The app started again, on the same boot, with the clock already 400 days ahead: the reading an
// earlier run kept with the memory shows it, and the moments kept since under the wrong clock do
// not vouch for it.
TEST_F(RetentionManagerTest, AClockAlreadyAheadAtStartDropsNoPictureOfAnEarlierMoment) {
    double sinceBoot = 5000;
    const auto onThisBoot = [&](RetentionManager& manager) {
        manager.timeSinceBoot = [&] { return sinceBoot; };
        manager.bootID = [] { return "this boot"; };
    };
    // Twelve moments, a minute apart, from an hour before now.
    const SegmentRecord earlier = addSegment("1-1.mp4", now - 3600, 12);
    {
        RetentionManager firstRun(
            hub_, rewriter_.function(), [](const std::string&) {}, clock_);
        onThisBoot(firstRun);
        // A pass that keeps nothing for any length of time would have deleted everything if it had
        // run. The assertions below still find all twelve moments, so start only keeps the
        // reading.
        firstRun.start(); // keeps the reading; no pass runs before the app stops
        firstRun.runPass(policy(0, 0, 0, 0), false, [] { return false; }).waitForFinished();
    }

    // The same boot id and only 600 seconds more uptime, against 400 days on the wall clock, which
    // is about 9600 hours.
    clock_.advance(400 * day);
    sinceBoot += 600;
    testsupport::LogCapture log;
    RetentionManager secondRun(
        hub_, rewriter_.function(), [](const std::string&) {}, clock_);
    onThisBoot(secondRun);
    secondRun.start();
    // This moment carries the wrong clock's time, so it must not count as proof that the clock is
    // right.
    keepAMomentOfNow(); // stamped ahead
    secondRun.runPass(policy(7, 30, 30, 0), true, [] { return false; }).waitForFinished();
    EXPECT_EQ(framesOf(earlier.id).size(), 12u);
    EXPECT_TRUE(fs::exists(fileOf(earlier)));
    EXPECT_EQ(log.count("The clock moved 9600 hours further than the time since the last clean-up"), 1)
        << log.lines().join("\n").toStdString();

    // Kept readings of another boot say nothing of this one, and the moment kept under the wrong clock
    // stands 400 days past the ones before it: it vouches for nothing either.
    RetentionManager afterReboot(
        hub_, rewriter_.function(), [](const std::string&) {}, clock_);
    afterReboot.bootID = [] { return "next boot"; };
    // A new boot with only 100 seconds of uptime has no reading to compare with. The only recent
    // moment is the one stamped 400 days after the others, so the pass still keeps the earlier
    // pictures.
    afterReboot.timeSinceBoot = [] { return 100.0; };
    afterReboot.runPass(policy(7, 30, 30, 0), true, [] { return false; }).waitForFinished();
    EXPECT_EQ(framesOf(earlier.id).size(), 12u);
    EXPECT_TRUE(fs::exists(fileOf(earlier)));
}

// The clock 400 days ahead from the start of a boot (a dead clock battery): no reading of this boot
// speaks against it and every moment kept since is stamped by it. The moments before vouch for no
// such jump, so a tidy-up keeps them and says why, until the clock has kept time for two days.
TEST_F(RetentionManagerTest, AClockFarAheadAtANewBootKeepsThePicturesOfMinutesBeforeAndSaysWhy) {
    const SegmentRecord minutesBefore = addSegment("1-1.mp4", now - 600, 8);
    clock_.advance(400 * day);
    RetentionManager afterReboot(
        hub_, rewriter_.function(), [](const std::string&) {}, clock_);
    // A boot id not seen before, so no kept reading speaks for or against the clock.
    afterReboot.bootID = [] { return "a new boot"; };
    double sinceBoot = 60;
    afterReboot.timeSinceBoot = [&] { return sinceBoot; };
    afterReboot.start();
    std::atomic<int> finished = 0;
    afterReboot.onFinished = [&] { ++finished; };
    // Runs one default pass. qWaitFor then lets the event loop run until onFinished has been
    // called once more, so heldBack is checked only after the pass has reported its end.
    const auto tidyUp = [&] {
        const int before = finished;
        afterReboot.runPass(RetentionManager::defaultPolicy(), true, [] { return false; }).waitForFinished();
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished == before + 1; }));
    };

    testsupport::LogCapture log;
    // Five moments stamped one minute apart starting at the jumped time: from J to J + 240
    // seconds, where J is the jumped clock.
    for (int minute = 0; minute < 5; ++minute) {
        clock_.advance(60);
        sinceBoot += 60;
        keepAMomentOfNow();
    }
    tidyUp();
    EXPECT_EQ(framesOf(minutesBefore.id).size(), 8u);
    EXPECT_TRUE(fs::exists(fileOf(minutesBefore)));
    EXPECT_EQ(log.count("The newest moments stand 400 days past the ones before them"), 1)
        << log.lines().join("\n").toStdString();
    ASSERT_TRUE(afterReboot.heldBack());
    EXPECT_EQ(afterReboot.heldBack()->reason, RetentionHold::Reason::clockJumpedPastMoments);
    // The hold reports the size of the jump, about 400 days, give or take a day, since the old
    // segment ended minutes before the jump.
    EXPECT_NEAR(afterReboot.heldBack()->seconds, 400 * day, day);

    // Moments kept over a little less than two days do not yet vouch for it.
    clock_.advance(2 * day - 600);
    sinceBoot += 2 * day - 600;
    keepAMomentOfNow();
    tidyUp();
    EXPECT_EQ(framesOf(minutesBefore.id).size(), 8u);
    ASSERT_TRUE(afterReboot.heldBack());

    // Two days on the clock still stands where it did: it is believed, and the pass says nothing more.
    clock_.advance(600);
    sinceBoot += 600;
    keepAMomentOfNow();
    tidyUp();
    EXPECT_TRUE(framesOf(minutesBefore.id).empty());
    EXPECT_FALSE(afterReboot.heldBack());
}

// A computer away for weeks comes back to the same rule: its old pictures wait two days as well. Gaps
// shorter than two days are no jump, and a tidy-up goes on at once.
TEST_F(RetentionManagerTest, OnlyAGapOfMoreThanTwoDaysBeforeTheNewestMomentsHoldsThePassBack) {
    struct Case {
        const char* name;
        double gap; // between the old segment's last moment and the first moment since
        bool held;
    };
    // One case below two days of gap and one well above, to bound the rule from both sides.
    for (const Case& c :
         {Case{"a long weekend", 1.9 * day, false}, Case{"three weeks away", 21 * day, true}}) {
        // Each case gets its own folder and hub, so moments of the first case do not affect the
        // second.
        testsupport::DataFolder folder;
        StoreHub hub(folder.path(), clock_);
        RetentionManager manager(
            hub, rewriter_.function(), [](const std::string&) {}, clock_);
        // Wall clock and uptime move together, so no reading argues against the clock; only the
        // gap in the moments can hold the pass.
        manager.timeSinceBoot = [this] { return clock_.uptime(); };
        // Eight days of moments up to the gap, then an hour of moments up to now.
        hub.sync([&](MemoryStore& store) {
            // Moments every half day over eight days, ending one hour plus the gap before now. All
            // of them are older than the seven days of text kept, so any pass that is not held
            // deletes some.
            for (double ago = 3600 + c.gap + 8 * day; ago >= 3600 + c.gap; ago -= day / 2) {
                store.insertFrame(testsupport::Moment(clock_.now() - ago));
            }
            store.insertFrame(testsupport::Moment(clock_.now() - 3600));
            store.insertFrame(testsupport::Moment(clock_.now() - 60));
        });
        const auto count = [&] {
            return hub.readSync([](MemoryStore& store) { return store.storageBreakdown().frameCount; });
        };
        const std::int64_t before = count();
        manager.runPass(policy(0, 0, 7, 0), false, [] { return false; }).waitForFinished();
        // Held means nothing was deleted at all.
        EXPECT_EQ(count() == before, c.held) << c.name;
    }
}

// Under the default policy, a 61-day-old segment expires and a 59-day-old one stays. A 70-day-old
// segment listed as open is spared, file and all.
TEST_F(RetentionManagerTest, SegmentsExpireAfterTheirDaysUnlessStillOpen) {
    const SegmentRecord expired = addSegment("1-1.mp4", now - 61 * day, 1);
    const SegmentRecord young = addSegment("1-2.mp4", now - 59 * day, 1);
    const SegmentRecord open = addSegment("1-3.mp4", now - 70 * day, 1);
    openPaths_ = {open.path};
    keepMomentsOfTheLastDays();

    runPass(RetentionManager::defaultPolicy(), false);

    EXPECT_FALSE(segmentRow(expired.id));
    EXPECT_FALSE(fs::exists(fileOf(expired)));
    EXPECT_TRUE(segmentRow(young.id));
    EXPECT_TRUE(segmentRow(open.id));
    EXPECT_TRUE(fs::exists(fileOf(open)));
}

// Pictures older than seven days are thinned. The ten-day segment is rewritten keeping only index
// 0, and its copy gets tier 1.
TEST_F(RetentionManagerTest, ThinningKeepsRepresentativeFramesOrOnlyMarksTheTier) {
    // Five moments of one window a minute apart: the planner keeps the first only.
    const SegmentRecord thinned = addSegment("1-1.mp4", now - 10 * day, 5);
    // One moment: kept whole, so only the tier changes.
    const SegmentRecord whole = addSegment("1-2.mp4", now - 9 * day, 1);
    // Two days old, inside the seven-day limit, so it keeps tier 0.
    const SegmentRecord recent = addSegment("1-3.mp4", now - 2 * day, 5);
    keepMomentsOfTheLastDays();
    const std::vector<ostrel::FrameRecord> frames = framesOf(thinned.id);

    runPass(policy(7, 0, 0, 0), true);

    ASSERT_EQ(rewriter_.calls.size(), 1u);
    EXPECT_EQ(rewriter_.calls[0].source, fileOf(thinned));
    EXPECT_EQ(rewriter_.calls[0].keep, std::set<std::int64_t>{0});
    const auto first = hub_.readSync([&](MemoryStore& store) { return *store.frame(frames[0].id); });
    ASSERT_TRUE(first.segmentID);
    EXPECT_EQ(segmentRow(*first.segmentID)->tier, 1);
    // The moments not kept in the thinned copy keep their text but lose their picture.
    EXPECT_EQ(hub_.readSync([&](MemoryStore& store) { return *store.frame(frames[1].id); }).imageState,
              ostrel::ImageState::dropped);
    // A segment with one moment needs no rewrite; its row just moves to tier 1 and keeps its file.
    EXPECT_EQ(segmentRow(whole.id)->tier, 1);
    EXPECT_TRUE(fs::exists(fileOf(whole)));
    EXPECT_EQ(segmentRow(recent.id)->tier, 0);
}

// shouldStop answers false the first time and true from then on. The first segment is thinned, the
// second is left at tier 0, and the sweep never runs, yet onFinished is still called exactly once.
TEST_F(RetentionManagerTest, DeferralWhileThinningSkipsTheRestButStillReportsTheEnd) {
    const SegmentRecord first = addSegment("1-1.mp4", now - 10 * day, 5);
    const SegmentRecord second = addSegment("1-2.mp4", now - 9 * day, 5);
    keepMomentsOfTheLastDays();
    const fs::path orphan = hub_.segmentsDirectory() / "2025-10-01" / "9-9.mp4";
    std::ofstream(orphan) << "unknown";
    // Two hours old, well past the hour the sweep waits, so only a skipped sweep explains it
    // surviving.
    fs::last_write_time(orphan, fs::file_time_type::clock::now() - std::chrono::hours(2));
    std::atomic<int> finished = 0;
    manager_.onFinished = [&] { ++finished; };

    int asked = 0;
    runPass(policy(7, 0, 0, 0), true, [&] { return ++asked > 1; });

    EXPECT_FALSE(segmentRow(first.id)); // replaced by its thinned copy
    EXPECT_EQ(segmentRow(second.id)->tier, 0);
    EXPECT_TRUE(fs::exists(orphan)); // the sweep did not run
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
}

// Without heavy work the rewriter is never called and tiers stay as they are, but the unknown
// two-hour-old file is still swept.
TEST_F(RetentionManagerTest, WithoutHeavyWorkNothingIsThinnedButTheSweepRuns) {
    const SegmentRecord old = addSegment("1-1.mp4", now - 10 * day, 5);
    keepMomentsOfTheLastDays();
    const fs::path orphan = hub_.segmentsDirectory() / "2025-10-01" / "9-9.mp4";
    std::ofstream(orphan) << "unknown";
    fs::last_write_time(orphan, fs::file_time_type::clock::now() - std::chrono::hours(2));

    runPass(policy(7, 0, 0, 0), false);

    EXPECT_TRUE(rewriter_.calls.empty());
    EXPECT_EQ(segmentRow(old.id)->tier, 0);
    EXPECT_FALSE(fs::exists(orphan));
}

TEST_F(RetentionManagerTest, DiskCapDeletesOldestFirstOnlyAboveTheCap) {
    // Five segments of one gigabyte each, one a day apart, from five days ago to yesterday.
    const std::int64_t gigabyte = 1'000'000'000;
    std::vector<SegmentRecord> segments;
    for (int index = 0; index < 5; ++index) {
        segments.push_back(
            addSegment("1-" + std::to_string(index) + ".mp4", now - (5 - index) * day, 1, gigabyte));
    }
    const auto total = [&] {
        return hub_.readSync([](MemoryStore& store) { return store.storageBreakdown().totalBytes(); });
    };
    const auto remaining = [&] {
        return std::count_if(segments.begin(), segments.end(),
                             [&](const SegmentRecord& s) { return segmentRow(s.id).has_value(); });
    };

    // A cap equal to the total is not exceeded, and caps of 0 and −1 delete nothing either, as the
    // test expects.
    for (const std::int64_t cap : {total(), std::int64_t{0}, std::int64_t{-1}}) {
        runPass(policy(0, 0, 0, cap), false);
        EXPECT_EQ(remaining(), 5) << "cap " << cap;
    }

    openPaths_ = {};
    // With every segment listed as open, even a one-byte cap deletes nothing.
    for (const SegmentRecord& segment : segments) {
        openPaths_.insert(segment.path);
    }
    runPass(policy(0, 0, 0, 1), false);
    EXPECT_EQ(remaining(), 5) << "only open segments";
    openPaths_.clear();

    // Just above the cap: the oldest segment covers the excess, and the fresh total is then below.
    runPass(policy(0, 0, 0, total() - 1), false);
    EXPECT_EQ(remaining(), 4);
    EXPECT_FALSE(segmentRow(segments[0].id));
    EXPECT_FALSE(fs::exists(fileOf(segments[0])));
}

// 1100 closed segments of a million bytes each against a one-byte cap. With 100 rows expected to
// remain, the pass stops after 1000 deletions although the cap is still exceeded.
TEST_F(RetentionManagerTest, DiskCapStopsAfterFiftyBatches) {
    // Files for every row, so the sweep that follows keeps the rows the cap leaves.
    const fs::path folder = hub_.segmentsDirectory() / "2025-10-01";
    fs::create_directories(folder);
    // Each row has a file, so the sweep that runs after the cap does not remove the 100 rows left
    // for lack of one.
    for (int index = 0; index < 1100; ++index) {
        std::ofstream(folder / ("1-" + std::to_string(index) + ".mp4")) << "video";
    }
    hub_.sync([](MemoryStore& store) {
        store.db().transaction([&] {
            for (int index = 0; index < 1100; ++index) {
                const std::int64_t id =
                    store.openSegment("segments/2025-10-01/1-" + std::to_string(index) + ".mp4", 1,
                                      now - 10 * day + index, 640, 400);
                store.closeSegment(id, now - 10 * day + index, 1, 1'000'000);
            }
        });
    });
    runPass(policy(0, 0, 0, 1), false);
    EXPECT_EQ(hub_.readSync([](MemoryStore& store) { return store.storageBreakdown().segmentCount; }), 100);
}

// Files are judged by age against one hour: 59 minutes stays and 61 minutes goes. Open paths,
// non-.mp4 files and files outside the segments folder are never swept, even ten hours old.
TEST_F(RetentionManagerTest, SweepRemovesOldUnknownFilesVanishedRowsAndEmptyDayFolders) {
    const fs::path segments = hub_.segmentsDirectory();
    const auto place = [&](const fs::path& file, std::chrono::minutes age) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        fs::last_write_time(file, fs::file_time_type::clock::now() - age);
    };
    const fs::path young = segments / "2025-10-02" / "1-1.mp4";
    const fs::path old = segments / "2025-10-02" / "1-2.mp4";
    const fs::path openFile = segments / "2025-10-02" / "1-3.mp4";
    const fs::path otherKind = segments / "2025-10-02" / "notes.txt";
    const fs::path outside = (hub_.framesDirectory() / "pending") / "1-4.mp4";
    place(young, std::chrono::minutes(59));
    place(old, std::chrono::minutes(61));
    place(openFile, std::chrono::minutes(600));
    place(otherKind, std::chrono::minutes(600));
    place(outside, std::chrono::minutes(600));
    openPaths_ = {"segments/2025-10-02/1-3.mp4"};

    // Rows whose files are removed below. A closed row loses its row and its moments' pictures. An
    // unclosed row is kept, since its file may not be written yet.
    const SegmentRecord vanished = addSegment("2-1.mp4", now - day, 2);
    const SegmentRecord vanishedOpen = addSegment("2-2.mp4", now - day, 2, 1000, false);
    const SegmentRecord kept = addSegment("2-3.mp4", now - day, 2);
    const std::int64_t vanishedFrame = framesOf(vanished.id)[0].id;
    fs::remove(fileOf(vanished));
    fs::remove(fileOf(vanishedOpen));
    fs::create_directories(segments / "2025-10-03");
    // An empty day folder older than an hour is removed. One holding only a hidden file, or one
    // just made, stays.
    fs::last_write_time(segments / "2025-10-03", fs::file_time_type::clock::now() - std::chrono::minutes(61));
    place(segments / "2025-10-04" / ".hidden", std::chrono::minutes(0));
    // Made a moment ago for a segment whose file is about to be written.
    fs::create_directories(segments / "2025-10-05");

    runPass(policy(0, 0, 0, 0), false);

    EXPECT_TRUE(fs::exists(young));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(openFile));
    EXPECT_TRUE(fs::exists(otherKind));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(segmentRow(vanished.id));
    EXPECT_EQ(hub_.readSync([&](MemoryStore& store) { return *store.frame(vanishedFrame); }).imageState,
              ostrel::ImageState::dropped);
    EXPECT_TRUE(segmentRow(vanishedOpen.id));
    EXPECT_TRUE(segmentRow(kept.id));
    EXPECT_TRUE(fs::exists(fileOf(kept)));
    EXPECT_FALSE(fs::exists(segments / "2025-10-03"));
    EXPECT_TRUE(fs::exists(segments / "2025-10-04"));
    EXPECT_TRUE(fs::exists(segments / "2025-10-05"));
}

// Files moments may still show are no leftovers: those a rebuild could not account for, and every
// file no row knows while a moment names a segment that has no row.
TEST_F(RetentionManagerTest, SweepKeepsFilesARebuildCouldNotAccountForOrThatAMomentMayName) {
    // A file older than an hour with no row would normally be swept; two cases keep it.
    const fs::path segments = hub_.segmentsDirectory();
    const auto placeOld = [&](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
    };
    const fs::path unaccounted = segments / "2025-10-02" / "1-1.mp4";
    const fs::path leftover = segments / "2025-10-02" / "1-2.mp4";
    placeOld(unaccounted);
    placeOld(leftover);
    // Lists this path as one a repair could not account for, so it survives while the other
    // unknown file is swept.
    hub_.sync([](MemoryStore& store) {
        store.setMetaValue(MemoryStore::unaccountedSegmentFilesKey, "segments/2025-10-02/1-1.mp4");
    });
    runPass(policy(0, 0, 0, 0), false);
    EXPECT_TRUE(fs::exists(unaccounted));
    EXPECT_FALSE(fs::exists(leftover));

    placeOld(leftover);
    const SegmentRecord rowLost = addSegment("2-1.mp4", now - day, 2);
    fs::last_write_time(fileOf(rowLost), fs::file_time_type::clock::now() - std::chrono::hours(2));
    // Deleting the row but not its moments leaves moments naming a segment with no row. From then
    // on every unknown file is kept, even the leftover.
    hub_.sync([&](MemoryStore& store) { store.deleteSegment(rowLost.id); });
    runPass(policy(0, 0, 0, 0), false);
    EXPECT_TRUE(fs::exists(fileOf(rowLost)));
    EXPECT_TRUE(fs::exists(leftover));
}

// What a repair could not account for is kept a while, not for good: from when the clean-up first
// found it, for `repairLeftoversKept`; then the moments lose their picture and the files are swept.
TEST_F(RetentionManagerTest, WhatARepairLeftIsSweptOnceKeptForItsTime) {
    // Two kinds of repair leftover: a path listed under unaccountedSegmentFilesKey, and a file
    // whose row was deleted while its moments still name it.
    const fs::path unaccounted = hub_.segmentsDirectory() / "2025-10-02" / "1-1.mp4";
    fs::create_directories(unaccounted.parent_path());
    std::ofstream(unaccounted) << "x";
    fs::last_write_time(unaccounted, fs::file_time_type::clock::now() - std::chrono::hours(2));
    hub_.sync([](MemoryStore& store) {
        store.setMetaValue(MemoryStore::unaccountedSegmentFilesKey, "segments/2025-10-02/1-1.mp4");
    });
    const SegmentRecord rowLost = addSegment("2-1.mp4", now - day, 2);
    fs::last_write_time(fileOf(rowLost), fs::file_time_type::clock::now() - std::chrono::hours(2));
    const std::int64_t moment = framesOf(rowLost.id)[0].id;
    hub_.sync([&](MemoryStore& store) { store.deleteSegment(rowLost.id); });

    // The first pass starts the keeping time; 60 seconds before repairLeftoversKept has passed,
    // both files are still there.
    runPass(policy(0, 0, 0, 0), false);
    clock_.advance(RetentionManager::repairLeftoversKept - 60);
    runPass(policy(0, 0, 0, 0), false);
    EXPECT_TRUE(fs::exists(unaccounted));
    EXPECT_TRUE(fs::exists(fileOf(rowLost)));

    // Now 60 seconds past the keeping time: both files are swept.
    clock_.advance(120);
    runPass(policy(0, 0, 0, 0), false);
    EXPECT_FALSE(fs::exists(unaccounted));
    EXPECT_FALSE(fs::exists(fileOf(rowLost)));
    // After the sweep, the moment keeps its row but loses its picture, no moment names a missing
    // segment, and the start time kept under repairLeftoversSinceKey is cleared.
    const auto [imageState, withoutSegment, leftoversSince] = hub_.readSync([&](MemoryStore& store) {
        return std::tuple(store.frame(moment)->imageState, !store.hasMomentsOfMissingSegments(),
                          store.metaValue(RetentionManager::repairLeftoversSinceKey));
    });
    EXPECT_EQ(imageState, ostrel::ImageState::dropped) << "the moment keeps its text";
    EXPECT_TRUE(withoutSegment);
    EXPECT_FALSE(leftoversSince);
}

// A rewrite cut short by a crash a moment before the start: its file goes, however young.
TEST_F(RetentionManagerTest, StartRemovesAnUnfinishedRewriteWhateverItsAge) {
    // A name that ends in partialSuffix marks a rewrite in progress. At start no rewrite can be
    // running, so the file goes however young it is.
    const fs::path partial = hub_.segmentsDirectory() / "2025-10-02" /
                             ("1-1-0a1b2c3d.mp4" + std::string(RetentionManager::partialSuffix));
    fs::create_directories(partial.parent_path());
    std::ofstream(partial) << "half a file";
    // A freshly written .mp4 with no row is under an hour old, so the start-up clean-up must leave
    // it.
    const fs::path young = hub_.segmentsDirectory() / "2025-10-02" / "1-2.mp4";
    std::ofstream(young) << "a segment whose row is about to be written";

    manager_.start();
    manager_.drainPendingRewrites().waitForFinished(); // the start-up clean-up is over too

    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(young));
}

TEST_F(RetentionManagerTest, SweepRemovesNothingWhenTheKnownPathsCannotBeRead) {
    const SegmentRecord segment = addSegment("1-1.mp4", now - day, 1);
    fs::last_write_time(fileOf(segment), fs::file_time_type::clock::now() - std::chrono::hours(5));
    // With the segments table renamed, the set of known paths cannot be read. The sweep removes
    // nothing and logs the failure once, even though the file is five hours old.
    hub_.sync([](MemoryStore& store) { store.db().execute("ALTER TABLE segments RENAME TO segments_away"); });

    testsupport::LogCapture log;
    runPass(policy(0, 0, 0, 0), false);

    EXPECT_TRUE(fs::exists(fileOf(segment)));
    EXPECT_EQ(log.count("storage: Reading the segment paths failed: SQLite 1: no such table: segments"), 1)
        << log.lines().join("\n").toStdString();
}

// Start drains the queue, so the queued segment is rewritten once. It runs no pass, so the
// 90-day-old segment outlives it.
TEST_F(RetentionManagerTest, StartDrainsThePendingRewritesButRunsNoPass) {
    const SegmentRecord queued = addSegment("1-1.mp4", now - 5 * day, 3);
    const SegmentRecord expired = addSegment("1-2.mp4", now - 90 * day, 1);
    deleteFrames({framesOf(queued.id)[0].id});

    manager_.start();

    // Start does not wait for the drain, so the test polls until the queue is empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending().empty(); }));
    EXPECT_FALSE(segmentRow(queued.id));
    EXPECT_EQ(rewriter_.calls.size(), 1u);
    manager_.drainPendingRewrites().waitForFinished(); // the start-up drain is over too
    EXPECT_TRUE(segmentRow(expired.id));
}

} // namespace
