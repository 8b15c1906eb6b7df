#include "Storage/MemoryStore.h"

#include "Storage/OstrelPaths.h"
#include "Storage/SQLiteError.h"
#include "Storage/SegmentFileName.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Rows copied by one statement while the table reads well.
constexpr std::int64_t chunkRows = 500;
// How far apart a segment's first moment may lie from the start its file name gives.
constexpr double segmentSpan = SegmentFileName::span;

// A table of the memory and the index, if any, whose entries name every row of it.
struct CopiedTable {
    const char* name;
    const char* index;
};

// In an order that lets the search aids' triggers fill frame_apps and frame_time_blocks from the
// moments as they come.
constexpr CopiedTable copiedTables[] = {
    {"frames", "idx_frames_ts"},
    {"frame_text", nullptr},
    {"segments", "idx_segments_end"},
    {"activity", "idx_activity_start"},
    {"daily_stats", "sqlite_autoindex_daily_stats_1"},
    {"summaries", "sqlite_autoindex_summaries_1"},
    {"pending_rewrites", nullptr},
    {"frame_covered_parts", nullptr},
};

// What walking one table of the damaged memory gave.
struct TableWalk {
    std::int64_t copied = 0;
    bool metDamage = false;
    // Row ids that lay in the gaps stepped over, where they could be bounded.
    std::int64_t idsSteppedOver = 0;
    // The rows after the last readable one could not be read, nor counted.
    bool lostTail = false;
};

// Runs `step`; none when it met damage, which it leaves behind. Any other failure is thrown.
template <typename Step> auto unlessDamaged(Step&& step) -> std::optional<decltype(step())> {
    try {
        return step();
    } catch (const SQLiteError& error) {
        if (!error.isDamage()) {
            throw;
        }
        return std::nullopt;
    }
}

// Copies every row of `table` that can be read from the attached damaged memory, in row id order,
// without first asking where the table ends (its last page is the one most written, so the most
// likely to be damaged): a chunk at a time while the pages read, fewer rows at a time towards a page
// that does not, and past that page by probing ever farther row ids until one lands beyond it.
// `insert` is the statement's verb ("INSERT", "INSERT OR REPLACE"); `filter`, if not empty, a
// condition on the rows to copy.
TableWalk copyReadableRows(SQLiteDatabase& db, const std::string& table, const std::string& insert = "INSERT",
                           const std::string& filter = "") {
    // Both stop at their limit: a statement that went on to the next row, even only to find it past
    // a bound, would read the damaged page that follows. They seek to the first row id wanted, not
    // past the last one had: that seek lands on the page of the row had, which may be damaged.
    const std::string chunk =
        "SELECT rowid FROM damaged." + table + " WHERE rowid >= ? ORDER BY rowid LIMIT ?";
    const std::string chunkExtent = "SELECT count(*), max(rowid) FROM (" + chunk + ")";
    const std::string copyChunk = insert + " INTO main." + table + " SELECT * FROM (SELECT * FROM damaged." +
                                  table + " WHERE rowid >= ? ORDER BY rowid LIMIT ?)" +
                                  (filter.empty() ? "" : " WHERE " + filter);
    const std::string firstFrom =
        "SELECT rowid FROM damaged." + table + " WHERE rowid >= ? ORDER BY rowid LIMIT 1";

    TableWalk walk;
    std::int64_t cursor = std::numeric_limits<std::int64_t>::min();
    // Copies up to `limit` rows after the cursor; the number read, or none when that met damage.
    const auto copy = [&](std::int64_t limit) -> std::optional<std::int64_t> {
        return unlessDamaged([&]() -> std::int64_t {
            std::int64_t rows = 0;
            std::int64_t last = cursor;
            const SQLValue from = SQLValue::integer(cursor + 1);
            db.readRows(chunkExtent, {from, SQLValue::integer(limit)}, false, [&](const SQLRow& row) {
                rows = row.int64(0);
                last = rows > 0 ? row.int64(1) : cursor;
                return false;
            });
            if (rows > 0) {
                walk.copied += db.run(copyChunk, {from, SQLValue::integer(limit)}, false);
                cursor = last;
            }
            return rows;
        });
    };
    // Whether a seek to `id` reads: it lands beyond the damaged page, or on no row at all.
    const auto seekReads = [&](std::int64_t id) {
        return unlessDamaged([&] { return db.scalarInt(firstFrom, {SQLValue::integer(id)}); }).has_value();
    };

    std::int64_t limit = chunkRows;
    while (cursor < std::numeric_limits<std::int64_t>::max()) {
        const std::optional<std::int64_t> copied = copy(limit);
        if (copied) {
            if (*copied < limit) {
                return walk; // the table's end
            }
            continue;
        }
        walk.metDamage = true;
        if (limit > 1) {
            limit /= 2; // the rows before the damaged page still go over
            continue;
        }
        if (const auto next =
                unlessDamaged([&] { return db.scalarInt(firstFrom, {SQLValue::integer(cursor + 1)}); })) {
            // The next row's id reads but its content does not (a damaged overflow page): that row alone.
            if (!*next) {
                return walk;
            }
            ++walk.idsSteppedOver;
            cursor = **next;
            limit = chunkRows;
            continue;
        }
        // The next row lies on a damaged page. Probe farther and farther, then narrow down to the
        // first row id whose seek reads again.
        std::int64_t failing = cursor == std::numeric_limits<std::int64_t>::min() ? cursor : cursor + 1;
        std::optional<std::int64_t> reading;
        for (std::int64_t step = 1; step > 0 && failing < std::numeric_limits<std::int64_t>::max() - step;
             step *= 2) {
            const std::int64_t probe =
                (cursor == std::numeric_limits<std::int64_t>::min() ? 0 : cursor) + step;
            if (seekReads(probe)) {
                reading = probe;
                break;
            }
            failing = probe;
        }
        if (!reading) {
            walk.lostTail = true;
            return walk;
        }
        while (*reading - failing > 1) {
            const std::int64_t middle = failing + (*reading - failing) / 2;
            if (seekReads(middle)) {
                reading = middle;
            } else {
                failing = middle;
            }
        }
        if (cursor != std::numeric_limits<std::int64_t>::min()) {
            walk.idsSteppedOver += *reading - 1 - cursor;
        }
        cursor = *reading - 1;
        limit = chunkRows;
    }
    return walk;
}

// How many rows of `table` the damaged memory had, read from an index that names each of them; none
// when there is no such index or it cannot be read either.
std::optional<std::int64_t> indexedRowCount(SQLiteDatabase& db, const CopiedTable& table) {
    if (!table.index) {
        return std::nullopt;
    }
    return unlessDamaged([&] {
        return db
            .scalarInt(std::string("SELECT count(*) FROM damaged.") + table.name + " INDEXED BY " +
                       table.index)
            .value_or(0);
    });
}

// The rows of a walked table that did not go over: counted from its index where that reads, else the
// row ids stepped over (at least one where its end could not be read).
std::int64_t lostRows(SQLiteDatabase& db, const CopiedTable& table, const TableWalk& walk) {
    if (!walk.metDamage) {
        return 0;
    }
    if (const std::optional<std::int64_t> total = indexedRowCount(db, table)) {
        return std::max<std::int64_t>(0, *total - walk.copied);
    }
    return walk.idsSteppedOver + (walk.lostTail ? 1 : 0);
}

// A segment file found on disk: "segments/<day>/<display>-<start ms>[-<rewrite>...].mp4".
struct SegmentFile {
    std::string path; // relative to the frames folder, as rows store it
    std::uint32_t display = 0;
    Time start = 0;
    std::int64_t bytes = 0;
};

std::vector<SegmentFile> segmentFiles(const fs::path& framesDirectory) {
    std::vector<SegmentFile> files;
    std::error_code error;
    fs::recursive_directory_iterator walk(framesDirectory / "segments", error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::path& file = walk->path();
        std::error_code typeError;
        const std::optional<SegmentFileName> name = SegmentFileName::parse(file);
        // Not a name the app gives: nothing a moment can be matched with.
        if (!name || !walk->is_regular_file(typeError)) {
            continue;
        }
        SegmentFile found;
        found.display = name->display;
        found.start = name->start;
        found.path = file.lexically_relative(framesDirectory).generic_string();
        found.bytes = OstrelPaths::allocatedSize(file);
        files.push_back(std::move(found));
    }
    return files;
}

// Of two files of the same start (a rewrite's copy and the original a crash left beside it), the
// one that fits moments needing `needed` frames: one that holds them all, the fewest such (the copy
// the moments were moved into); else the one that holds the most. Frames that cannot be counted
// count as none.
bool fitsBetter(const SegmentFile& candidate, const SegmentFile& best, std::int64_t needed,
                const MemoryStore::FrameCounter& countFrames, const fs::path& framesDirectory) {
    if (!countFrames) {
        return candidate.bytes > best.bytes;
    }
    const std::int64_t candidateFrames = countFrames(framesDirectory / candidate.path).value_or(0);
    const std::int64_t bestFrames = countFrames(framesDirectory / best.path).value_or(0);
    const bool candidateHolds = candidateFrames >= needed;
    const bool bestHolds = bestFrames >= needed;
    if (candidateHolds != bestHolds) {
        return candidateHolds;
    }
    return candidateHolds ? candidateFrames < bestFrames : candidateFrames > bestFrames;
}

// Makes again the rows of segments that moments name but the walk could not read, from the files
// left on disk: the file of the same display whose start (from its name) is the latest at or before
// the segment's first moment, within a segment's span; of files of the same start, the one whose
// frames fit the moments (`fitsBetter`), never the one a folder happens to list first. The row is
// left open, as a crash leaves one, so that the next repair of open segments takes its frame count
// and size from the file itself. Returns how many were made again and the files no row names
// afterwards.
std::pair<std::int64_t, std::vector<std::string>>
remakeSegments(SQLiteDatabase& db, const fs::path& framesDirectory,
               const MemoryStore::FrameCounter& countFrames) {
    std::vector<SegmentFile> unnamed;
    {
        std::set<std::string> named;
        db.readRows("SELECT path FROM main.segments", {}, false, [&](const SQLRow& row) {
            named.insert(row.text(0).value_or(""));
            return true;
        });
        for (SegmentFile& file : segmentFiles(framesDirectory)) {
            if (!named.contains(file.path)) {
                unnamed.push_back(std::move(file));
            }
        }
    }
    struct Missing {
        std::int64_t id;
        std::uint32_t display;
        Time first;
        Time last;
        std::int64_t frames;
        std::int64_t width;
        std::int64_t height;
    };
    const std::vector<Missing> missing = db.query(
        "SELECT segment_id, min(display_id), min(ts), max(ts), max(segment_index) + 1, max(width), "
        "max(height) "
        "FROM main.frames WHERE segment_id IS NOT NULL AND segment_id NOT IN (SELECT id FROM main.segments) "
        "GROUP BY segment_id ORDER BY min(ts)",
        {}, false, [](const SQLRow& row) {
            return Missing{row.int64(0), static_cast<std::uint32_t>(row.int64(1)),
                           row.real(2),  row.real(3),
                           row.int64(4), row.int64(5),
                           row.int64(6)};
        });
    std::int64_t remade = 0;
    for (const Missing& segment : missing) {
        auto best = unnamed.end();
        for (auto file = unnamed.begin(); file != unnamed.end(); ++file) {
            const double lead = segment.first - file->start;
            if (file->display != segment.display || lead < -0.001 || lead > segmentSpan) {
                continue;
            }
            if (best == unnamed.end() || file->start > best->start ||
                (file->start == best->start &&
                 fitsBetter(*file, *best, segment.frames, countFrames, framesDirectory))) {
                best = file;
            }
        }
        if (best == unnamed.end()) {
            continue;
        }
        db.run(
            "INSERT INTO main.segments (id, path, display_id, start_ts, end_ts, frame_count, width, height, "
            "bytes, tier, closed) VALUES (?,?,?,?,?,?,?,?,?,0,0)",
            {SQLValue::integer(segment.id), SQLValue::text(best->path), SQLValue::integer(segment.display),
             SQLValue::real(segment.first), SQLValue::real(segment.last), SQLValue::integer(segment.frames),
             SQLValue::integer(segment.width), SQLValue::integer(segment.height),
             SQLValue::integer(best->bytes)},
            false);
        unnamed.erase(best);
        ++remade;
    }
    std::vector<std::string> unaccounted;
    for (const SegmentFile& file : unnamed) {
        unaccounted.push_back(file.path);
    }
    return {remade, unaccounted};
}

constexpr char rebuildNoticeKey[] = "unseen_rebuild_notice";

// Each count of a notice under its name, so that a notice outlives a change of the fields.
constexpr std::pair<const char*, std::int64_t RebuildLosses::*> noticeFields[] = {
    {"moments", &RebuildLosses::moments},
    {"texts", &RebuildLosses::texts},
    {"activitySpans", &RebuildLosses::activitySpans},
    {"pictures", &RebuildLosses::pictures},
    {"dayStatistics", &RebuildLosses::dayStatistics},
    {"summaries", &RebuildLosses::summaries},
    {"pendingRewrites", &RebuildLosses::pendingRewrites},
    {"remadeSegments", &RebuildLosses::remadeSegments},
};

std::int64_t count(SQLiteDatabase& db, const std::string& sql) {
    return db.scalarInt(sql).value_or(0);
}

} // namespace

RebuildLosses MemoryStore::rebuild(const fs::path& source, const fs::path& destination,
                                   const fs::path& framesDirectory, const FrameCounter& countFrames) {
    MemoryStore fresh(destination, false);
    SQLiteDatabase& db = *fresh.db_;
    db.run("ATTACH DATABASE ? AS damaged", {SQLValue::text(source.string())}, false);
    RebuildLosses losses;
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
        std::map<std::string, std::int64_t> lost;
        for (const CopiedTable& table : copiedTables) {
            const TableWalk walk = copyReadableRows(db, table.name);
            if (std::string(table.name) == "frames" && walk.metDamage && walk.copied == 0) {
                throw SQLiteError(SQLITE_CORRUPT, "no moment of the memory can be read");
            }
            lost[table.name] = lostRows(db, table, walk);
        }
        losses.moments = lost["frames"];
        // The text of a moment whose row was lost is lost with it; kept, it would hold the id that
        // the next new moment takes, and refuse that moment.
        db.execute("DELETE FROM main.frame_text WHERE frame_id NOT IN (SELECT id FROM main.frames)");
        db.execute("DELETE FROM main.frame_covered_parts WHERE frame_id NOT IN (SELECT id FROM main.frames)");
        // Every moment is stored with a text row, empty or not.
        losses.texts = count(
            db, "SELECT count(*) FROM main.frames WHERE id NOT IN (SELECT frame_id FROM main.frame_text)");
        losses.activitySpans = lost["activity"];
        losses.dayStatistics = lost["daily_stats"];
        losses.summaries = lost["summaries"];
        losses.pendingRewrites = lost["pending_rewrites"];

        // The memory's settings and creation time go over; how the new index deletes stays its own.
        copyReadableRows(db, "meta", "INSERT OR REPLACE", "key <> 'fts_contentless_delete'");

        auto [remade, unaccounted] = remakeSegments(db, framesDirectory, countFrames);
        losses.remadeSegments = remade;
        // The pictures lost are those of moments whose segment could be neither read nor made again.
        losses.pictures = count(db, "SELECT count(*) FROM main.frames WHERE segment_id IS NOT NULL AND "
                                    "segment_id NOT IN (SELECT id FROM main.segments)");
        if (lost["segments"] > 0 && !unaccounted.empty()) {
            // Files the rows lost may have named: the clean-up must never take them for leftovers.
            std::string list = fresh.metaValue(unaccountedSegmentFilesKey).value_or("");
            for (const std::string& path : unaccounted) {
                list += (list.empty() ? "" : "\n") + path;
            }
            fresh.setMetaValue(unaccountedSegmentFilesKey, list);
        }
        if (losses.pendingRewrites > 0) {
            // Which segments still held pictures of deleted moments went with the lost entries: a
            // segment whose file holds more frames than moments name is rewritten again.
            db.run("INSERT OR IGNORE INTO main.pending_rewrites (segment_id, created) SELECT s.id, ? FROM "
                   "main.segments s WHERE s.frame_count > (SELECT count(*) FROM main.frames f WHERE "
                   "f.segment_id "
                   "= s.id)",
                   {SQLValue::real(currentTime())}, false);
        }
        db.transaction([&] { fresh.indexEveryText(); });
        fresh.rememberRebuildNotice(losses);
    } catch (...) {
        try {
            db.execute("DETACH DATABASE damaged");
        } catch (const SQLiteError&) {
            // The store closes anyway; the failure that matters is the one above.
        }
        throw;
    }
    db.execute("DETACH DATABASE damaged");
    return losses;
}

std::optional<RebuildLosses> MemoryStore::unseenRebuildNotice() {
    const std::optional<std::string> stored = metaValue(rebuildNoticeKey);
    if (!stored) {
        return std::nullopt;
    }
    RebuildLosses losses;
    const nlohmann::json notice = nlohmann::json::parse(*stored, nullptr, false);
    // A notice that does not read still tells that a rebuild happened.
    if (notice.is_object()) {
        for (const auto& [name, field] : noticeFields) {
            if (const auto value = notice.find(name); value != notice.end() && value->is_number_integer()) {
                losses.*field = value->get<std::int64_t>();
            }
        }
    }
    return losses;
}

void MemoryStore::forgetRebuildNotice() {
    setMetaValue(rebuildNoticeKey, std::nullopt);
}

void MemoryStore::rememberRebuildNotice(const RebuildLosses& losses) {
    RebuildLosses total = unseenRebuildNotice().value_or(RebuildLosses{});
    nlohmann::json notice = nlohmann::json::object();
    for (const auto& [name, field] : noticeFields) {
        total.*field += losses.*field;
        notice[name] = total.*field;
    }
    setMetaValue(rebuildNoticeKey, notice.dump());
}

} // namespace ostrel
