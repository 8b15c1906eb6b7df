/*
 * Tests the store hub, which keeps one SQLite database in a data folder and hands MemoryStore
 * access out through a write queue, a read queue and a search queue. Each test builds its hub with
 * a manual clock fixed at fixedMoment and counts the hub's damage reports, which must arrive on
 * the main thread. Tests cover which SQLite errors count as damage and how a report is given once
 * until a recovery succeeds. They also cover how recover, eraseAll and the static
 * quarantineDamagedFile set files aside under local-time stamps and install a prepared new
 * database. The rest cover cancelling superseded searches, the budget of the background check, and
 * write completions delivered to a receiver.
 */
#include "Store/StoreHub.h"

#include "Runtime/MainThread.h"
#include "Storage/SQLiteError.h"
#include "Support/DamagedPages.h"
#include "Support/FileMode.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/TemporaryDirectory.h"

#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using ostrel::MemoryStore;
using ostrel::SQLiteError;
using vesperline::StoreHub;
namespace fs = std::filesystem;

namespace {

// 2025-03-01 14:05:09 in Istanbul, where the tests run.
constexpr ostrel::Time fixedMoment = 1740827109;

// Opens in binary mode and truncates, so readFile gets back exactly these bytes. The temporary
// stream is flushed and closed at the end of the statement, before the test goes on.
void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, because the iterator starts at end of
    // stream.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StoreHubTest : public testing::Test {
  protected:
    // Every hub a test makes shares this clock, so quarantine stamps are known in advance and
    // change only when a test calls advance.
    StoreHubTest() : clock_(fixedMoment) {}

    std::unique_ptr<StoreHub> makeHub() {
        // Each call makes a new hub on the same data folder. A second hub in a test therefore
        // opens whatever database the first one left there.
        auto hub = std::make_unique<StoreHub>(data_.path(), clock_);
        // Each report is counted only after checking that it came on the main thread. A report
        // delivered from a queue's worker thread fails the test right here.
        hub->setOnDamage([this] {
            EXPECT_TRUE(vesperline::MainThread::isCurrent());
            ++damageReports_;
        });
        return hub;
    }

    // Lets the main thread run what was posted to it, then a little longer to catch extra reports.
    void settle() {
        QTest::qWait(30);
        // A zero count checked after this is only as strong as the 30 ms wait. A report posted
        // later than that would go unseen.
        QCoreApplication::processEvents();
    }

    fs::path dataFile(const std::string& name) const { return data_.path() / name; }

    // The folder every hub in the test uses; some tests delete and recreate it between cases.
    testsupport::DataFolder data_;
    testsupport::ManualClock clock_;
    // Reset by hand where one test makes several hubs, and read inside qWaitFor predicates while
    // the event loop delivers reports.
    std::atomic<int> damageReports_{0};
};

} // namespace

TEST_F(StoreHubTest, TheCheckFindsDamageNoReadMetAndGivesUpAtItsBudget) {
    auto hub = makeHub();
    // Enough pages that a check cannot end within a millisecond.
    hub->sync([](MemoryStore& store) {
        // Ten thousand rows, each holding 600 random bytes written as 1,200 hex characters, give
        // about 12 MB of text. That is far more than a quick check can cover in one millisecond.
        store.db().execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO summaries SELECT 'day' || i, hex(randomblob(600)), 0, 'test' FROM n;");
        store.checkpoint();
    });
    // The result says whether the check ran to its end within the budget; damage is told only
    // through the report.
    EXPECT_TRUE(hub->checkAsync(std::chrono::seconds(60)).result());
    // Cut short by the budget, the check returns false. The count after settle shows that a check
    // stopped early reports no damage.
    EXPECT_FALSE(hub->checkAsync(std::chrono::milliseconds(1)).result()) << "stopped at its budget";
    settle();
    EXPECT_EQ(damageReports_, 0);

    testsupport::LogCapture log;
    // Damages a page of an index that no read in this test touches, so only the check can find it.
    testsupport::damageFirstPage(hub->databaseFile(), "idx_segments_end");
    // The check still ends within its budget and returns true. The damage comes separately, as a
    // report posted to the main thread, hence the wait of up to five seconds.
    EXPECT_TRUE(hub->checkAsync(std::chrono::seconds(60)).result());
    // The log line carries primary code 11 and the check's finding, and it appears exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return damageReports_ == 1; }, 5000));
    EXPECT_EQ(log.count("Database is damaged: SQLite 11: the quick check found: "), 1)
        << log.lines().join("\n").toStdString();
    // Reads and writes go on meanwhile: the check has a connection and a queue of its own.
    EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.db().scalarInt("SELECT 1"); }), 1);
}

TEST_F(StoreHubTest, EveryAccessOperationReachesTheSameDatabase) {
    auto hub = makeHub();
    EXPECT_EQ(hub->writeQueue().label().toStdString(), "org.vesperline.Vesperline.store.write");
    EXPECT_EQ(hub->readQueue().label().toStdString(), "org.vesperline.Vesperline.store.read");
    // The database always sits under this fixed name directly in the data folder given to the
    // constructor.
    EXPECT_EQ(hub->databaseFile(), data_.path() / "ostrel.sqlite");

    hub->sync([](MemoryStore& store) { store.setMetaValue("a", "1"); });
    // A value written through the write connection is read back through the separate read
    // connection, so both open the same file.
    EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.metaValue("a"); }), "1");

    // Waiting for the write before reading keeps the async read from running ahead of it on the
    // other queue.
    hub->writeAsync([](MemoryStore& store) { store.setMetaValue("b", "2"); }).waitForFinished();
    EXPECT_EQ(hub->readAsync([](MemoryStore& store) { return store.metaValue("b"); }).result(), "2");

    std::optional<bool> wrote;
    QObject receiver;
    // The completion runs on the main thread, so wrote stays empty until qWaitFor lets the event
    // loop run.
    hub->write([](MemoryStore& store) { store.setMetaValue("c", "3"); }, &receiver,
               [&](const vesperline::StoreOutcome<void>& outcome) { wrote = outcome.succeeded(); });
    // Without a receiver there is no completion; the write's effect is seen only through the sync
    // below.
    hub->write([](MemoryStore& store) { store.setMetaValue("d", "4"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrote.has_value(); }, 5000));
    EXPECT_TRUE(*wrote);
    // A synchronous write waits for the writes posted before it.
    EXPECT_EQ(hub->sync([](MemoryStore& store) { return store.metaValue("d"); }), "4");

    // The reader is read-only; that failure is not damage.
    EXPECT_THROW(hub->readSync([](MemoryStore& store) { store.setMetaValue("e", "5"); }), SQLiteError);
    // Searches have a third connection and queue, and they read the same file as the others.
    EXPECT_EQ(hub->searchQueue().label().toStdString(), "org.vesperline.Vesperline.store.search");
    EXPECT_EQ(hub->searchAsync([](MemoryStore& store) { return store.metaValue("d"); }).result(), "4");
    // The search connection is read-only too; its failure surfaces from waitForFinished, not from
    // searchAsync.
    EXPECT_THROW(hub->searchAsync([](MemoryStore& store) { store.setMetaValue("f", "6"); }).waitForFinished(),
                 SQLiteError);
    settle();
    // Neither read-only failure is counted as damage.
    EXPECT_EQ(damageReports_.load(), 0);
}

TEST_F(StoreHubTest, ASearchWaitsBehindNoOtherReadAndASupersededOneStops) {
    auto hub = makeHub();
    hub->sync([](MemoryStore& store) { store.setMetaValue("a", "1"); });

    // A read that takes its time holds the read queue, not the searches.
    std::latch readHeld(1);
    // The callback blocks until readHeld is counted down, so the read queue stays busy.
    QFuture<void> read = hub->readAsync([&](MemoryStore&) { readHeld.wait(); });
    // If searches shared the read queue, result() would wait forever behind the blocked read; it
    // answers, so they do not.
    EXPECT_EQ(hub->searchAsync([](MemoryStore& store) { return store.metaValue("a"); }).result(), "1");
    readHeld.count_down();
    read.waitForFinished();

    // Superseded before its turn came: not run at all.
    std::latch searchHeld(1);
    // Blocks the search queue so the next search is still waiting when it is superseded.
    QFuture<void> holding = hub->searchAsync([&](MemoryStore&) { searchHeld.wait(); });
    std::atomic<bool> superseded = false;
    std::atomic<bool> ran = false;
    // The second argument is consulted when the search's turn comes. It is already true by then,
    // so the hub throws SearchSuperseded without calling the callback.
    QFuture<void> stale =
        hub->searchAsync([&](MemoryStore&) { ran = true; }, [&] { return superseded.load(); });
    superseded = true;
    searchHeld.count_down();
    EXPECT_THROW(stale.waitForFinished(), StoreHub::SearchSuperseded);
    EXPECT_FALSE(ran);

    // Superseded while SQLite works on it: the statement stops and the next search runs.
    superseded = false;
    // Set inside the callback, so the test supersedes the search only once SQLite is really
    // working on it.
    std::atomic<bool> started = false;
    // About a minute of counting, were it not stopped.
    const std::string counting =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 300000000) "
        "SELECT count(*) FROM n";
    QFuture<std::optional<std::int64_t>> running = hub->searchAsync(
        [&](MemoryStore& store) {
            started = true;
            return store.db().scalarInt(counting);
        },
        [&] { return superseded.load(); });
    // Setting superseded now makes SQLite abandon the running statement; the search's future then
    // carries SQLite's interrupt error instead of a count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    superseded = true;
    try {
        running.waitForFinished();
        // Reaching this line means the count ran to its end without being stopped.
        ADD_FAILURE() << "the superseded search ran to its end";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.primaryCode(), 9); // SQLITE_INTERRUPT
    }
    // The next search on the same queue answers, so the interrupted one released its queue and
    // connection.
    EXPECT_EQ(hub->searchAsync([](MemoryStore& store) { return store.metaValue("a"); }).result(), "1");
    settle();
    // An interrupt is not damage.
    EXPECT_EQ(damageReports_.load(), 0);
}

TEST_F(StoreHubTest, OnlyCorruptAndNotADatabaseCountAsDamage) {
    struct Case {
        int code;
        bool damage;
    };
    // 267, 523 and 779 are extended codes whose low byte is 11, so they count with 11 as corrupt.
    // 2067's low byte is 19, a constraint failure, so it does not count, and neither does 0.
    const Case cases[] = {
        {11, true},    {26, true},  {267, true}, {523, true}, {779, true}, // corrupt / not a db
        {5, false},    {10, false}, {13, false}, {19, false}, {21, false},
        {2067, false}, {0, false}, // busy, I/O, full, ...
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        damageReports_ = 0;
        // A new hub for each case, because a hub reports damage only once until it is recovered;
        // reusing one would hide every case after the first damage.
        auto hub = makeHub();
        // The hub hands the callback's exception on to the caller whether or not it also reports
        // damage.
        EXPECT_THROW(hub->sync([&](MemoryStore&) { throw SQLiteError(c.code, "failure"); }), SQLiteError);
        settle();
        EXPECT_EQ(damageReports_.load(), c.damage ? 1 : 0) << c.code;
        // Each report writes one log line, and a failure that is not damage writes none.
        EXPECT_EQ(log.count("storage: Database is damaged"), c.damage ? 1 : 0) << c.code;
    }
    // Errors of other kinds, and a real constraint failure, reach the caller without a report.
    auto hub = makeHub();
    // Exceptions that are not SQLiteError pass through without a report.
    EXPECT_THROW(hub->readSync([](MemoryStore&) -> int { throw std::runtime_error("not sqlite"); }),
                 std::runtime_error);
    try {
        hub->sync([](MemoryStore& store) {
            store.db().execute("CREATE TABLE once (v UNIQUE); INSERT INTO once VALUES (1);");
            // The second insert breaks the UNIQUE column; SQLite gives the extended code 2067,
            // whose primary code is 19.
            store.db().run("INSERT INTO once VALUES (1)");
        });
        ADD_FAILURE() << "the duplicate was accepted";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.primaryCode(), 19);
    }
    settle();
    EXPECT_EQ(damageReports_.load(), 0);
}

TEST_F(StoreHubTest, DamageOnBothQueuesAtOnceIsLoggedAndReportedOnceUntilARecovery) {
    testsupport::LogCapture log;
    auto hub = makeHub();
    // Both callbacks wait at this latch until the other is running, so the write and read queues
    // fail at the same moment.
    std::latch bothRunning(2);
    auto damaged = [&](int code) {
        // Captures the latch by reference and the code by value, so each lambda made here keeps
        // its own code.
        return [&bothRunning, code](MemoryStore&) -> int {
            bothRunning.arrive_and_wait();
            throw SQLiteError(code, "database disk image is malformed");
        };
    };
    // Code 11 fails on the write queue while 267 fails on the read queue.
    QFuture<int> write = hub->writeAsync(damaged(11));
    QFuture<int> read = hub->readAsync(damaged(267));
    EXPECT_THROW(write.waitForFinished(), SQLiteError);
    EXPECT_THROW(read.waitForFinished(), SQLiteError);
    // A later one is only handed on.
    EXPECT_THROW(hub->sync([](MemoryStore&) { throw SQLiteError(26, "file is not a database"); }),
                 SQLiteError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return damageReports_ == 1; }, 5000));
    settle();
    EXPECT_EQ(damageReports_.load(), 1);
    // Three damage errors, from two queues, made one report and one log line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("storage: Database is damaged: SQLite "))
        << log.lines()[0].toStdString();

    // An empty preparation leaves the new database as the hub creates it. The damaged file is set
    // aside under a stamp taken from clock_, in local time.
    hub->recover({});
    EXPECT_TRUE(fs::exists(dataFile("ostrel-damaged-20250301-140509.sqlite")));
    hub->sync([](MemoryStore& store) { store.setMetaValue("after", "recovery"); }); // a working new database
    // After a successful recovery, reporting is armed again, so this error gives a second report.
    EXPECT_THROW(hub->readSync([](MemoryStore&) -> int { throw SQLiteError(11, "again"); }), SQLiteError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return damageReports_ == 2; }, 5000));
    EXPECT_EQ(log.count("storage: Database is damaged"), 2);
}

TEST_F(StoreHubTest, FailedRecoveryKeepsDamageReportedAndOverwritesNoEarlierCopy) {
    auto hub = makeHub();
    // A value to tell the old database from a new one after the recoveries below.
    hub->sync([](MemoryStore& store) { store.setMetaValue("kept", "yes"); });
    EXPECT_THROW(hub->sync([](MemoryStore&) { throw SQLiteError(26, "file is not a database"); }),
                 SQLiteError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return damageReports_ == 1; }, 5000));

    // An earlier quarantine in the same second left a copy of the write-ahead log.
    const fs::path earlier = dataFile("ostrel-damaged-20250301-140509.sqlite-wal");
    writeFile(earlier, "earlier copy");
    // Recovery throws rather than overwrite the earlier copy. The database file is not moved
    // either, so nothing is left half set aside.
    EXPECT_THROW(hub->recover({}), fs::filesystem_error);
    EXPECT_EQ(readFile(earlier), "earlier copy");
    EXPECT_TRUE(fs::exists(dataFile("ostrel.sqlite")));
    EXPECT_FALSE(fs::exists(dataFile("ostrel-damaged-20250301-140509.sqlite")));

    // Until a recovery succeeds, the stores are closed: "closed" is no damage, and damage is not
    // reported a second time.
    try {
        // After the failed recovery the stores are closed. A read fails with the message "closed"
        // and is not treated as damage.
        hub->readSync([](MemoryStore& store) { return store.metaValue("kept"); });
        ADD_FAILURE() << "a closed store answered";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.message(), "closed");
    }
    // A damage error while closed gives no second report, because the failed recovery did not
    // re-arm reporting.
    EXPECT_THROW(hub->sync([](MemoryStore&) { throw SQLiteError(11, "malformed"); }), SQLiteError);
    settle();
    EXPECT_EQ(damageReports_.load(), 1);

    // One second on, the stamp changes by one second and no longer meets the earlier copy.
    clock_.advance(1);
    hub->recover({});
    EXPECT_TRUE(fs::exists(dataFile("ostrel-damaged-20250301-140510.sqlite")));
    // The new database does not have the kept value: metaValue gives nullopt for a missing key.
    EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.metaValue("kept"); }), std::nullopt);
    EXPECT_THROW(hub->sync([](MemoryStore&) { throw SQLiteError(11, "malformed"); }), SQLiteError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return damageReports_ == 2; }, 5000));
}

TEST_F(StoreHubTest, QuarantineMovesWhatExistsUnderTheStampedNames) {
    struct Case {
        std::vector<std::string> present;
    };
    // Four cases: all three files, the database alone, the write-ahead log alone, and none.
    const Case cases[] = {{{"", "-wal", "-shm"}}, {{""}}, {{"-wal"}}, {{}}};
    for (const Case& c : cases) {
        // Recreated for each case, because every case uses the same stamp; an earlier case's moved
        // files would otherwise block this one.
        fs::remove_all(data_.path());
        fs::create_directories(data_.path());
        for (const std::string& suffix : c.present) {
            writeFile(dataFile("ostrel.sqlite" + suffix), "contents" + suffix);
        }
        // Static, so it works on a folder with no hub open, as after a failed start.
        StoreHub::quarantineDamagedFile(data_.path(), fixedMoment);
        for (const std::string suffix : {"", "-wal", "-shm"}) {
            const bool wasPresent = std::find(c.present.begin(), c.present.end(), suffix) != c.present.end();
            const fs::path moved = dataFile("ostrel-damaged-20250301-140509.sqlite" + suffix);
            // In every case no file is left under the original names, including names that were
            // never there.
            EXPECT_FALSE(fs::exists(dataFile("ostrel.sqlite" + suffix))) << suffix;
            EXPECT_EQ(fs::exists(moved), wasPresent) << suffix;
            if (wasPresent) {
                EXPECT_EQ(readFile(moved), "contents" + suffix);
                // 0600 is read and write for the owner only, whatever mode the moved file had
                // before.
                EXPECT_EQ(testsupport::fileMode(moved), 0600) << "whatever the original allowed";
            }
        }
    }
}

TEST_F(StoreHubTest, QuarantineStampIsLocalTimeWithWesternDigitsAnd24Hours) {
    fs::create_directories(data_.path());
    // A default-constructed QLocale is a copy of the current default, kept here to restore it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // other digits, a 12-hour clock
    writeFile(dataFile("ostrel.sqlite"), "x");
    // Nine hours after fixedMoment. A stamp built with the default locale's digits or 12-hour
    // clock would not match the name checked below.
    StoreHub::quarantineDamagedFile(data_.path(), fixedMoment + 3600 * 9); // 23:05:09 local, 20:05:09 UTC
    // Restored straight away so later tests in the same process do not run under this locale.
    QLocale::setDefault(saved);
    EXPECT_TRUE(fs::exists(dataFile("ostrel-damaged-20250301-230509.sqlite")));
}

TEST_F(StoreHubTest, EraseAllRemovesTheMemoryButNothingElseOfTheDataFolder) {
    auto hub = makeHub();
    hub->sync([](MemoryStore& store) { store.setMetaValue("secret", "moment"); });
    writeFile(dataFile("notes.txt"), "the user's own file");
    // Copies set aside by earlier quarantines count as memory and are erased with the database.
    writeFile(dataFile("ostrel-damaged-20240101-000000.sqlite"), "old copy");
    writeFile(dataFile("ostrel-damaged-20240101-000000.sqlite-wal"), "old log");
    // Files in the segments directory are erased, but the directory itself remains for new
    // segments.
    writeFile(hub->segmentsDirectory() / "segment.mp4", "video");
    const auto createdBefore =
        hub->readSync([](MemoryStore& store) { return store.metaValue("created_at"); });

    hub->eraseAll({});

    EXPECT_EQ(readFile(dataFile("notes.txt")), "the user's own file");
    EXPECT_FALSE(fs::exists(dataFile("ostrel-damaged-20240101-000000.sqlite")));
    EXPECT_FALSE(fs::exists(dataFile("ostrel-damaged-20240101-000000.sqlite-wal")));
    EXPECT_FALSE(fs::exists(hub->segmentsDirectory() / "segment.mp4"));
    EXPECT_TRUE(fs::is_directory(hub->segmentsDirectory()));
    EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.metaValue("secret"); }), std::nullopt);
    // created_at is present both before and after, so the new database records its own.
    EXPECT_TRUE(hub->readSync([](MemoryStore& store) { return store.metaValue("created_at"); }).has_value());
    EXPECT_TRUE(createdBefore.has_value());
    hub->sync([](MemoryStore& store) { store.setMetaValue("fresh", "start"); });
    // The read connection was reopened on the new file, so an async read sees the write that
    // follows the erase.
    EXPECT_EQ(hub->readAsync([](MemoryStore& store) { return store.metaValue("fresh"); }).result(), "start");

    // With the data folder gone, erasing still ends with a new, empty database.
    fs::remove_all(data_.path());
    // With the folder gone, erasing recreates it along with the database.
    hub->eraseAll({});
    EXPECT_TRUE(fs::exists(dataFile("ostrel.sqlite")));
    EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.metaValue("fresh"); }), std::nullopt);
}

TEST_F(StoreHubTest, ANewDatabaseTakesItsPlaceOnlyOnceItIsPrepared) {
    // Another program that opens the file (the assistants' server) finds in it what the app put there
    // from the first moment the file is there.
    const std::function<void(StoreHub&, const StoreHub::Preparation&)> replacements[] = {
        [](StoreHub& hub, const StoreHub::Preparation& prepare) { hub.eraseAll(prepare); },
        [](StoreHub& hub, const StoreHub::Preparation& prepare) { hub.recover(prepare); },
    };
    for (const auto& replace : replacements) {
        clock_.advance(1); // each recovery sets its copy aside under a stamp of its own
        // A fresh hub for each replacement, each starting with mcp_enabled at 0.
        auto hub = makeHub();
        hub->sync([](MemoryStore& store) { store.setMetaValue("mcp_enabled", "0"); });
        bool inPlaceWhilePrepared = true;
        replace(*hub, [&](MemoryStore& store) {
            // The file is not under its real name while the preparation runs, so no reader can
            // find it unprepared.
            inPlaceWhilePrepared = fs::exists(dataFile("ostrel.sqlite"));
            store.setMetaValue("mcp_enabled", "1");
        });
        EXPECT_FALSE(inPlaceWhilePrepared);
        // A store opened straight on the file, apart from the hub's connections, sees the prepared
        // value.
        MemoryStore otherReader(dataFile("ostrel.sqlite"), true);
        EXPECT_EQ(otherReader.metaValue("mcp_enabled"), "1");
        EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.metaValue("mcp_enabled"); }), "1");
        // The temporary name used while rebuilding is not left behind.
        EXPECT_FALSE(fs::exists(dataFile("ostrel-rebuilding.sqlite")));
    }
}

TEST_F(StoreHubTest, EraseAllWaitsForTheWriteInProgress) {
    auto hub = makeHub();
    std::latch writing(1);
    std::atomic<bool> writeFinished{false};
    QFuture<void> slowWrite = hub->writeAsync([&](MemoryStore& store) {
        // Signals that the write has started, then sleeps 300 ms so eraseAll begins while it is
        // still running.
        writing.count_down();
        QThread::msleep(300); // erasing starts meanwhile and must not close this store under it
        store.setMetaValue("slow", "write");
        writeFinished = true;
    });
    // Waits until the write runs, so eraseAll starts mid-write.
    writing.wait();
    hub->eraseAll({});
    // eraseAll returns only after the running write has finished.
    EXPECT_TRUE(writeFinished.load());
    EXPECT_NO_THROW(slowWrite.waitForFinished());
    // The write landed in the database that was then erased, so its value is gone.
    EXPECT_EQ(hub->readSync([](MemoryStore& store) { return store.metaValue("slow"); }), std::nullopt);
}

TEST_F(StoreHubTest, WriteCompletionsTellDamageFromOtherFailuresOnTheMainThread) {
    using vesperline::StoreFailure;
    using vesperline::StoreOutcome;
    auto hub = makeHub();
    QObject receiver;
    std::optional<StoreOutcome<int>> damaged;
    bool onMain = false;
    // 267 counts as damage; 5 (busy) below does not; the third write succeeds with 42.
    hub->write([](MemoryStore&) -> int { throw SQLiteError(267, "malformed"); }, &receiver,
               [&](const StoreOutcome<int>& outcome) {
                   onMain = vesperline::MainThread::isCurrent();
                   damaged = outcome;
               });
    std::optional<StoreOutcome<void>> busy;
    hub->write([](MemoryStore&) { throw SQLiteError(5, "busy"); }, &receiver,
               [&](const StoreOutcome<void>& outcome) { busy = outcome; });
    std::optional<StoreOutcome<int>> success;
    hub->write([](MemoryStore&) { return 42; }, &receiver,
               [&](const StoreOutcome<int>& outcome) { success = outcome; });
    // Completions are posted to the receiver's thread, so none has run when write returns.
    EXPECT_FALSE(damaged.has_value()); // never inline
    ASSERT_TRUE(QTest::qWaitFor([&] { return damaged && busy && success; }, 5000));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(damaged->succeeded());
    EXPECT_EQ(damaged->failure, StoreFailure::damaged);
    // The error text is "SQLite", the code, a colon, then the message.
    EXPECT_EQ(damaged->error, "SQLite 267: malformed");
    EXPECT_FALSE(busy->succeeded());
    EXPECT_EQ(busy->failure, StoreFailure::other);
    EXPECT_EQ(success->value, 42);
    EXPECT_EQ(success->failure, std::nullopt);
    // Only the 267 write made a report; the busy failure did not.
    EXPECT_EQ(damageReports_.load(), 1);
}

TEST_F(StoreHubTest, ACompletionWhoseReceiverIsGoneIsNotCalledAndAFailedWriteWithoutOneIsLogged) {
    testsupport::LogCapture log;
    auto hub = makeHub();
    std::latch release(1);
    // The write queue is held, so both writes below finish after their receiver is gone.
    hub->write([&](MemoryStore&) { release.wait(); });
    bool called = false;
    auto receiver = std::make_unique<QObject>();
    hub->write([](MemoryStore& store) { store.setMetaValue("written", "yes"); }, receiver.get(),
               [&](const vesperline::StoreOutcome<void>&) { called = true; });
    // Without a receiver, a failed write is logged as "storage: Write failed:" followed by the
    // exception's text.
    hub->write([](MemoryStore&) { throw std::runtime_error("no room"); });
    // Destroyed while its write still waits in the queue.
    receiver.reset();
    release.count_down();
    // Queued after the others, so when sync returns both have run, and the write whose receiver is
    // gone still took effect.
    EXPECT_EQ(hub->sync([](MemoryStore& store) { return store.metaValue("written"); }), "yes");
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(log.count("storage: Write failed: no room"), 1);
}

TEST_F(StoreHubTest, HubReleasedBeforeTheMainThreadRunsTheReportCallsNothing) {
    bool called = false;
    {
        // On the stack, so the hub is destroyed when the block ends, before settle lets the posted
        // report run.
        StoreHub hub(data_.path(), clock_);
        hub.setOnDamage([&] { called = true; });
        EXPECT_THROW(hub.sync([](MemoryStore&) { throw SQLiteError(11, "malformed"); }), SQLiteError);
    }
    settle();
    EXPECT_FALSE(called);
}

TEST_F(StoreHubTest, DamagedFileFailsTheStartWithoutAReportAndQuarantineLetsANewHubOpen) {
    testsupport::LogCapture log;
    fs::create_directories(data_.path());
    // 8192 bytes of 'x' have no SQLite header, so opening fails with 26, SQLite's code for a file
    // that is not a database.
    writeFile(dataFile("ostrel.sqlite"), std::string(8192, 'x'));
    try {
        StoreHub hub(data_.path(), clock_);
        ADD_FAILURE() << "a garbage file opened";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.primaryCode(), 26);
    }
    // A failed start writes no storage log line and no report; it only throws.
    EXPECT_EQ(log.count("storage:"), 0);

    // clock_ still stands at fixedMoment, so the stamp matches the copy read below.
    StoreHub::quarantineDamagedFile(data_.path(), clock_.now());
    auto hub = makeHub();
    hub->sync([](MemoryStore& store) { store.setMetaValue("new", "start"); });
    EXPECT_EQ(readFile(dataFile("ostrel-damaged-20250301-140509.sqlite")), std::string(8192, 'x'));
}
