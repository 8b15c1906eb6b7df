#include "Storage/MemoryStore.h"

#include "Storage/SQLiteError.h"

#include <algorithm>
#include <limits>
#include <set>

namespace ostrel {
namespace {

// The tables of the schema whose rows are the memory, in an order that lets the search aids'
// triggers fill frame_apps and frame_time_blocks from the moments as they come.
constexpr const char* copiedTables[] = {"frames",      "frame_text", "segments",        "activity",
                                        "daily_stats", "summaries",  "pending_rewrites"};

// Rows copied by one statement while the table reads well.
constexpr std::int64_t chunkRows = 500;

// Copies every row of `table` that can be read from the attached damaged memory, in row id order:
// a chunk at a time while the pages read, one row at a time across a chunk that does not. Adds the
// row ids that could not be read to `unreadable`. A table whose largest row id cannot be read (its
// root or its last pages are damaged) cannot be walked: that damage is thrown, as is any other
// failure (a full disk).
void copyReadableRows(SQLiteDatabase& db, const std::string& table, std::set<std::int64_t>& unreadable) {
    const std::string copyChunk = "INSERT INTO main." + table + " SELECT * FROM damaged." + table +
                                  " WHERE rowid > ? ORDER BY rowid LIMIT " + std::to_string(chunkRows);
    const std::string copyRow =
        "INSERT INTO main." + table + " SELECT * FROM damaged." + table + " WHERE rowid = ?";
    const std::optional<std::int64_t> last = db.scalarInt("SELECT max(rowid) FROM damaged." + table);
    if (!last) {
        return; // an empty table
    }
    std::int64_t cursor = std::numeric_limits<std::int64_t>::min();
    while (cursor < *last) {
        try {
            if (db.run(copyChunk, {SQLValue::integer(cursor)}, false) == 0) {
                return;
            }
            cursor = *db.scalarInt("SELECT max(rowid) FROM main." + table);
            continue;
        } catch (const SQLiteError& error) {
            if (!error.isDamage()) {
                throw;
            }
        }
        // The next chunk holds a row that cannot be read: one row at a time until past it.
        const std::int64_t from = cursor == std::numeric_limits<std::int64_t>::min()
                                      ? (*db.scalarInt("SELECT COALESCE(max(rowid), 0) FROM main." + table))
                                      : cursor;
        const std::int64_t to = std::min(*last, from + chunkRows);
        for (std::int64_t id = from + 1; id <= to; ++id) {
            try {
                db.run(copyRow, {SQLValue::integer(id)}, false);
            } catch (const SQLiteError& error) {
                if (!error.isDamage()) {
                    throw;
                }
                unreadable.insert(id);
            }
        }
        cursor = to;
    }
}

} // namespace

std::int64_t MemoryStore::rebuild(const std::filesystem::path& source,
                                  const std::filesystem::path& destination) {
    MemoryStore fresh(destination, false);
    SQLiteDatabase& db = *fresh.db_;
    db.run("ATTACH DATABASE ? AS damaged", {SQLValue::text(source.string())}, false);
    std::int64_t lostMoments = 0;
    try {
        // Rows are copied column for column: only a file of this very schema can be.
        const std::optional<std::int64_t> version = db.scalarInt("PRAGMA damaged.user_version");
        if (version != schemaVersion) {
            throw SQLiteError(0, "the memory has schema version " + std::to_string(version.value_or(0)) +
                                     ", not " + std::to_string(schemaVersion));
        }
        // Each statement commits on its own: a statement that meets a damaged page fails alone, while
        // in a transaction SQLite would refuse every later one. The new file is the caller's to
        // remove when this fails, so it needs no transaction to stay whole.
        std::set<std::int64_t> unreadableMoments;
        std::set<std::int64_t> unreadableTexts;
        for (const char* table : copiedTables) {
            std::set<std::int64_t> unreadable;
            copyReadableRows(db, table, unreadable);
            if (std::string(table) == "frames") {
                unreadableMoments = std::move(unreadable);
            } else if (std::string(table) == "frame_text") {
                unreadableTexts = std::move(unreadable);
            }
        }
        // A moment is lost with its row, or with its text when its row was kept.
        lostMoments = static_cast<std::int64_t>(unreadableMoments.size());
        for (const std::int64_t id : unreadableTexts) {
            if (!unreadableMoments.contains(id) &&
                db.scalarInt("SELECT 1 FROM main.frames WHERE id = ?", {SQLValue::integer(id)})) {
                ++lostMoments;
            }
        }
        db.transaction([&] {
            // The memory's settings and creation time go over; how the new index deletes stays its own.
            db.execute("INSERT OR REPLACE INTO main.meta SELECT * FROM damaged.meta WHERE key <> "
                       "'fts_contentless_delete';");
            fresh.indexEveryText();
        });
    } catch (...) {
        try {
            db.execute("DETACH DATABASE damaged");
        } catch (const SQLiteError&) {
            // The store closes anyway; the failure that matters is the one above.
        }
        throw;
    }
    db.execute("DETACH DATABASE damaged");
    return lostMoments;
}

} // namespace ostrel
