// A memory rebuilt from a damaged one: every row read in full goes over, the full-text index is made
// again from the stored texts, and damage outside the index stops the rebuild.
#include "TestStore.h"

#include "Storage/SQLiteError.h"
#include "Support/DamagedPages.h"
#include "Support/Moment.h"

#include <sqlite3.h>

#include <fstream>

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

constexpr Time noon = 1'741'338'000;

class MemoryStoreRebuildTest : public testsupport::TestStore {
  protected:
    MemoryStoreRebuildTest() {
        const std::int64_t segment = store->openSegment("segments/2025-03-07/1-1.mp4", 1, noon, 1920, 1080);
        store->closeSegment(segment, noon + 60, 3, 4096);
        ids.push_back(store->insertFrame(testsupport::Moment(noon)
                                             .app("org.example.editor", "Editor")
                                             .title("Harbour report")
                                             .lines({"tides and quays"})
                                             .inSegment(segment, 0)));
        ids.push_back(store->insertFrame(testsupport::Moment(noon + 30)
                                             .app("org.example.browser", "Browser")
                                             .title("Ferry times")
                                             .url("https://www.example.org/ferries")
                                             .lines({"departures from the quay", "north pier"})));
        ids.push_back(store->insertFrame(testsupport::Moment(noon + 60).app("org.example.editor", "Editor")));
        store->addText(ids[2], {"late note on tides"}, TextSource::ocr(), OCRState::done);
        ActivitySpan span;
        span.start = noon;
        span.end = noon + 90;
        span.appBundleID = "org.example.editor";
        store->insertActivity(span);
        StatsDelta delta;
        delta.framesSaved = 3;
        store->addStats(MemoryStore::dayKey(noon), delta);
        store->saveSummary(MemoryStore::dayKey(noon), "A day at the harbour", "model");
        store->setMetaValue("mcp_enabled", "1");
        store->deleteFrames({store->insertFrame(testsupport::Moment(noon + 90).inSegment(segment, 2))});
        createdAt = *store->metaValue("created_at");
        store->checkpoint();
        store.reset();
    }

    // Every row of the tables that hold the memory, as text, table by table. (The bounds of the
    // time blocks are made afresh from the moments kept.)
    static std::vector<std::string> rows(SQLiteDatabase& db) {
        std::vector<std::string> all;
        for (const char* table : {"frames", "frame_text", "segments", "activity", "daily_stats", "summaries",
                                  "pending_rewrites", "frame_apps"}) {
            db.readRows(std::string("SELECT * FROM ") + table + " ORDER BY 1", {}, false,
                        [&](const SQLRow& row) {
                            std::string text = table;
                            for (int column = 0; column < sqlite3_column_count(row.statement); ++column) {
                                text += "|" + row.text(column).value_or("NULL");
                            }
                            all.push_back(text);
                            return true;
                        });
        }
        return all;
    }
    std::vector<std::int64_t> found(MemoryStore& memory, const std::string& text) {
        std::vector<std::int64_t> hits;
        for (const SearchHit& hit : memory.search(
                 SearchQuery(text, std::nullopt, std::nullopt, {}, 10, SearchQuery::Sort::newest), noon)) {
            hits.push_back(hit.frame.id);
        }
        return hits;
    }

    fs::path rebuilt = dataDirectory.path() / "rebuilt.sqlite";
    fs::path frames = OstrelPaths::framesDirectory(dataDirectory.path());
    std::vector<std::int64_t> ids;
    std::string createdAt;
};

TEST_F(MemoryStoreRebuildTest, EveryRowGoesOverAndTheIndexIsMadeAgainFromTheText) {
    std::vector<std::string> before;
    {
        MemoryStore original(databaseFile(), true);
        before = rows(original.db());
    }
    testsupport::damageFirstPage(databaseFile(), "frame_fts_data");
    {
        MemoryStore damaged(databaseFile(), true);
        try {
            found(damaged, "quay");
            FAIL() << "the index should be damaged";
        } catch (const SQLiteError& error) {
            EXPECT_TRUE(error.isDamage()) << error.what();
        }
    }
    {
        // Merging the index, the one maintenance that used to pass over every failure, tells of it.
        MemoryStore writer(databaseFile(), false);
        try {
            writer.optimize();
            FAIL() << "merging a damaged index should fail";
        } catch (const SQLiteError& error) {
            EXPECT_TRUE(error.isDamage()) << error.what();
        }
    }

    MemoryStore::rebuild(databaseFile(), rebuilt, frames);
    MemoryStore memory(rebuilt, false);
    EXPECT_EQ(rows(memory.db()), before);
    EXPECT_EQ(memory.db().scalarDouble("SELECT max_ts FROM frame_time_blocks WHERE block = 0"), noon + 60);
    EXPECT_EQ(memory.metaValue("mcp_enabled"), "1");
    EXPECT_EQ(memory.metaValue("created_at"), createdAt);
    const std::pair<const char*, std::vector<std::int64_t>> searches[] = {
        {"quay", {ids[1], ids[0]}}, {"tides", {ids[2], ids[0]}}, {"example.org", {ids[1]}},
        {"harbour", {ids[0]}},      {"note", {ids[2]}},
    };
    for (const auto& [text, expected] : searches) {
        EXPECT_EQ(found(memory, text), expected) << text;
    }
    // The index deletes as its own table does, so deleting leaves it whole.
    memory.deleteFrames({ids[1]});
    EXPECT_EQ(found(memory, "quay"), std::vector{ids[0]});
    EXPECT_NO_THROW(memory.db().execute("INSERT INTO frame_fts(frame_fts) VALUES('integrity-check');"));
    EXPECT_EQ(memory.db().scalarText("PRAGMA quick_check"), "ok");
}

TEST_F(MemoryStoreRebuildTest, UnreadableMomentsOrAnotherSchemaStopTheRebuild) {
    {
        SQLiteDatabase newer(databaseFile().string(), false);
        newer.execute("PRAGMA user_version = " + std::to_string(MemoryStore::schemaVersion + 1));
    }
    try {
        MemoryStore::rebuild(databaseFile(), rebuilt, frames);
        FAIL() << "a file of another schema is not copied column for column";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.code(), 0);
    }
    fs::remove(rebuilt);
    {
        SQLiteDatabase db(databaseFile().string(), false);
        db.execute("PRAGMA user_version = " + std::to_string(MemoryStore::schemaVersion));
    }
    testsupport::damageFirstPage(databaseFile(), "frames");
    try {
        MemoryStore::rebuild(databaseFile(), rebuilt, frames);
        FAIL() << "a memory none of whose moments can be read is no memory to rebuild";
    } catch (const SQLiteError& error) {
        EXPECT_TRUE(error.isDamage()) << error.what();
    }
}

TEST_F(MemoryStoreRebuildTest, RowsOnADamagedPageOfTheTextAreSteppedOverAndCounted) {
    {
        MemoryStore memory(databaseFile(), false);
        memory.db().transaction([&] {
            for (int index = 0; index < 3000; ++index) {
                memory.insertFrame(
                    testsupport::Moment(noon + 100 + index)
                        .app("org.example.editor", "Editor")
                        .lines({"moment " + std::to_string(index) + " " + std::string(150, 'x')}));
            }
        });
        memory.checkpoint();
    }
    const std::int64_t unreadable = testsupport::damageLeafPage(databaseFile(), "frame_text", 20);
    ASSERT_GT(unreadable, 0);
    {
        // Copying the table whole stops at the damaged page.
        MemoryStore damaged(databaseFile(), true);
        EXPECT_THROW(damaged.db().scalarInt("SELECT COUNT(*) FROM frame_text"), SQLiteError);
    }

    EXPECT_EQ(MemoryStore::rebuild(databaseFile(), rebuilt, frames).texts, unreadable);
    MemoryStore memory(rebuilt, false);
    EXPECT_EQ(memory.db().scalarInt("SELECT COUNT(*) FROM frames"), 3003) << "every moment's row is kept";
    EXPECT_EQ(memory.db().scalarInt("SELECT COUNT(*) FROM frame_text"), 3003 - unreadable);
    EXPECT_EQ(found(memory, "tides"), (std::vector{ids[2], ids[0]}));
    EXPECT_EQ(memory.db().scalarText("PRAGMA quick_check"), "ok");
}

// The last page of a table, the one every new row is written to, damaged: the walk never asks where
// a table ends, every moment that reads is kept, and each kind of loss is counted. Segment rows are
// made again from the files on disk and the moments that name them.
TEST_F(MemoryStoreRebuildTest, TheLastPageOfAnyTableDamagedKeepsEveryReadableMomentAndCountsTheRest) {
    constexpr int moments = 3000;
    const auto fill = [&](MemoryStore& memory) {
        memory.db().transaction([&] {
            for (int pair = 0; pair < moments / 2; ++pair) {
                const Time start = noon + 1000 + pair * 10;
                const std::string path = "segments/" + OstrelPaths::dayKey(start) + "/1-" +
                                         std::to_string(static_cast<std::int64_t>(start * 1000)) + ".mp4";
                const std::int64_t segment = memory.openSegment(path, 1, start, 1920, 1080);
                memory.closeSegment(segment, start + 1, 2, 2048);
                fs::create_directories(frameFile(path).parent_path());
                std::ofstream(frameFile(path)) << "frames";
                for (int index = 0; index < 2; ++index) {
                    memory.insertFrame(
                        testsupport::Moment(start + index)
                            .app("org.example.editor", "Editor")
                            .lines({"moment " + std::to_string(pair) + " " + std::string(100, 'x')})
                            .inSegment(segment, index));
                }
                ActivitySpan span;
                span.start = start;
                span.end = start + 2;
                span.appBundleID = "org.example.editor";
                span.windowTitle = "a title long enough to fill pages " + std::string(40, 't');
                memory.insertActivity(span);
                memory.insertActivity(span);
            }
        });
        memory.checkpoint();
    };
    {
        MemoryStore memory(databaseFile(), false);
        fill(memory);
    }
    const fs::path pristine = dataDirectory.path() / "pristine.sqlite";
    fs::copy_file(databaseFile(), pristine);
    const std::int64_t allMoments = moments + ids.size();

    for (const char* table : {"frames", "frame_text", "segments", "activity"}) {
        SCOPED_TRACE(table);
        fs::copy_file(pristine, databaseFile(), fs::copy_options::overwrite_existing);
        fs::remove(rebuilt);
        const std::int64_t onPage = testsupport::damageLastLeafPage(databaseFile(), table);
        ASSERT_GT(onPage, 0);

        const RebuildLosses losses = MemoryStore::rebuild(databaseFile(), rebuilt, frames);
        MemoryStore memory(rebuilt, false);
        const std::int64_t kept = memory.db().scalarInt("SELECT count(*) FROM frames").value_or(0);
        RebuildLosses expected;
        const std::string name = table;
        if (name == "frames") {
            expected.moments = onPage;
        } else if (name == "frame_text") {
            expected.texts = onPage;
        } else if (name == "segments") {
            expected.remadeSegments = onPage;
        } else {
            expected.activitySpans = onPage;
        }
        EXPECT_EQ(losses, expected);
        EXPECT_EQ(kept, allMoments - expected.moments) << "every moment that reads is kept";
        EXPECT_EQ(memory.db().scalarInt("SELECT count(*) FROM frames WHERE segment_id NOT IN (SELECT id FROM "
                                        "segments)"),
                  0)
            << "every moment's segment has its row";
        EXPECT_EQ(memory.db().scalarInt("SELECT count(*) FROM segments WHERE closed = 0"),
                  expected.remadeSegments)
            << "rows made again are left open, for the files to settle them";
        EXPECT_EQ(memory.db().scalarText("PRAGMA quick_check"), "ok");
        EXPECT_NO_THROW(memory.insertFrame(testsupport::Moment(noon + 9000).lines({"after the repair"})))
            << "a new moment is kept, whatever id it takes";
    }
}

// Segment rows lost with no file to make them from: the moments' pictures are counted as lost, and
// the files the lost rows may have named are listed so that no clean-up takes them for leftovers.
TEST_F(MemoryStoreRebuildTest, SegmentFilesARebuildCannotAccountForAreListedAndTheirPicturesCounted) {
    {
        MemoryStore memory(databaseFile(), false);
        memory.db().transaction([&] {
            for (int index = 0; index < 400; ++index) {
                const Time start = noon + 1000 + index * 10;
                const std::string path = "segments/" + OstrelPaths::dayKey(start) + "/2-" +
                                         std::to_string(static_cast<std::int64_t>(start * 1000)) + ".mp4";
                const std::int64_t segment =
                    memory.openSegment(path + std::string(60, 'p'), 2, start, 1920, 1080);
                memory.closeSegment(segment, start, 1, 2048);
                memory.insertFrame(testsupport::Moment(start, 2).inSegment(segment, 0));
            }
        });
        memory.checkpoint();
    }
    // A file no row or moment could ever have named (another display), and no file at all for the
    // segments whose rows go.
    const std::string stray = "segments/" + OstrelPaths::dayKey(noon) + "/9-1.mp4";
    fs::create_directories(frameFile(stray).parent_path());
    std::ofstream(frameFile(stray)) << "frames";
    const std::int64_t onPage = testsupport::damageLastLeafPage(databaseFile(), "segments");
    ASSERT_GT(onPage, 0);

    const RebuildLosses losses = MemoryStore::rebuild(databaseFile(), rebuilt, frames);
    EXPECT_EQ(losses.pictures, onPage);
    EXPECT_EQ(losses.remadeSegments, 0);
    EXPECT_FALSE(losses.nothingLost());
    MemoryStore memory(rebuilt, false);
    EXPECT_EQ(memory.unaccountedSegmentFiles(), std::set<std::string>{stray});
    EXPECT_TRUE(memory.hasMomentsOfMissingSegments());
}

// A rewrite's copy and the original a crash left beside it carry the same start: the row made again
// names the one whose frames fit the moments that point to it, whichever the folder lists first.
TEST_F(MemoryStoreRebuildTest, OfTwoFilesOfTheSameStartTheOneTheMomentsFitIsTaken) {
    const std::string folder = "segments/" + OstrelPaths::dayKey(noon) + "/";
    const std::string name = "3-" + std::to_string(static_cast<std::int64_t>(noon * 1000));
    const std::string original = folder + name + ".mp4";
    const std::string copy = folder + name + "-0a1b2c3d.mp4";
    const struct {
        const char* name;
        std::int64_t originalFrames;
        std::int64_t copyFrames;
        std::string taken;
    } cases[] = {
        // The rewrite was committed: the moments point into the copy, which holds just them.
        {"committed rewrite", 5, 3, copy},
        // The rewrite was cut before its commit: the moments still point into the original.
        {"uncommitted rewrite", 3, 2, original},
    };
    // Moments of a segment whose row is gone, at indexes 0 to 2.
    {
        MemoryStore memory(databaseFile(), false);
        for (int index = 0; index < 3; ++index) {
            memory.insertFrame(testsupport::Moment(noon + index, 3).inSegment(77, index));
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(frames);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(rebuilt.string() + suffix);
        }
        // The larger file listed first or not, by the names' order alone.
        for (const std::string& file : {original, copy}) {
            fs::create_directories(frameFile(file).parent_path());
            std::ofstream(frameFile(file)) << std::string(file == original ? 100 : 10, 'x');
        }
        const auto countFrames = [&](const fs::path& file) -> std::optional<std::int64_t> {
            return file.filename() == fs::path(original).filename() ? c.originalFrames : c.copyFrames;
        };
        MemoryStore::rebuild(databaseFile(), rebuilt, frames, countFrames);
        MemoryStore memory(rebuilt, false);
        const std::optional<SegmentRecord> remade = memory.segment(77);
        ASSERT_TRUE(remade);
        EXPECT_EQ(remade->path, c.taken);
    }
}

} // namespace
