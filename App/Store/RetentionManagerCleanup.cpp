#include "Store/RetentionManager.h"

#include "Runtime/Log.h"
#include "Storage/OstrelPaths.h"
#include "Store/StoreHub.h"

#include <chrono>
#include <system_error>

namespace vesperline {

namespace fs = std::filesystem;

namespace {

// Whether `path` lies below `folder`, compared as paths after removing "." and ".." parts.
bool isInside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

} // namespace

void RetentionManager::settleRepairLeftovers(ostrel::MemoryStore& store) {
    const bool leftovers = store.hasMomentsOfMissingSegments() || !store.unaccountedSegmentFiles().empty();
    const std::optional<std::string> since = store.metaValue(repairLeftoversSinceKey);
    if (!leftovers) {
        if (since) {
            store.setMetaValue(repairLeftoversSinceKey, std::nullopt);
        }
        return;
    }
    const ostrel::Time now = clock_.now();
    double first = now;
    if (since) {
        try {
            first = std::stod(*since);
        } catch (const std::exception&) {
            // An unreadable time starts the wait again.
        }
    }
    if (!since || first > now) {
        store.setMetaValue(repairLeftoversSinceKey, std::to_string(now));
        return;
    }
    if (now - first < repairLeftoversKept) {
        return;
    }
    // Long enough for a repair to come back to them: the moments keep their text without a picture,
    // and the files no row names become leftovers like any other.
    store.db().transaction([&] {
        store.detachMomentsOfMissingSegments();
        store.setMetaValue(ostrel::MemoryStore::unaccountedSegmentFilesKey, std::nullopt);
        store.setMetaValue(repairLeftoversSinceKey, std::nullopt);
    });
    qCInfo(Log::storage(), "The pictures a repair could not find were given up after %d days",
           static_cast<int>(repairLeftoversKept / 86400));
}

std::optional<fs::path> RetentionManager::segmentFile(const std::string& relativePath) const {
    const fs::path frames = hub_.framesDirectory();
    const fs::path file = frames / relativePath;
    if (fs::path(relativePath).is_absolute() || !isInside(file, frames)) {
        return std::nullopt;
    }
    return file;
}

void RetentionManager::deleteSegment(const ostrel::SegmentRecord& segment) {
    // The file goes before its row: a row without its file is swept by a later pass, while a file
    // without its row could no longer be found from the queue that asked for its deletion.
    if (const std::optional<fs::path> file = segmentFile(segment.path)) {
        std::error_code ignored;
        fs::remove(*file, ignored);
    }
    forgetImages_(segment.path);
    hub_.passStep("segment.fileRemoved");
    try {
        hub_.sync([&](ostrel::MemoryStore& store) {
            store.detachFrames(segment.id, 0);
            store.deleteSegment(segment.id);
        });
    } catch (...) {
        logFailure("Deleting the row of segment " + std::to_string(segment.id));
    }
}

void RetentionManager::enforceDiskCap(std::int64_t capBytes, const OpenPaths& openPaths) {
    if (capBytes <= 0) {
        return; // no cap set: deleting everything would be the only way to meet it
    }
    const auto target = static_cast<std::int64_t>(static_cast<double>(capBytes) * 0.9);
    for (std::int64_t batch = 0; batch < diskCapBatchLimit; ++batch) {
        std::int64_t total = 0;
        try {
            total = hub_.readSync(
                [](ostrel::MemoryStore& store) { return store.storageBreakdown().totalBytes(); });
        } catch (...) {
            logFailure("Reading the storage size");
            return;
        }
        if (total <= capBytes) {
            return;
        }
        std::int64_t excess = total - target;
        std::vector<ostrel::SegmentRecord> oldest;
        try {
            oldest = hub_.readSync(
                [](ostrel::MemoryStore& store) { return store.oldestSegments(diskCapBatchSize); });
        } catch (...) {
            logFailure("Reading the oldest segments");
        }
        std::erase_if(oldest,
                      [&](const ostrel::SegmentRecord& segment) { return !isMutable(segment, openPaths); });
        if (oldest.empty()) {
            return;
        }
        for (const ostrel::SegmentRecord& segment : oldest) {
            if (excess <= 0) {
                break;
            }
            excess -= segment.bytes;
            deleteSegment(segment);
        }
    }
}

void RetentionManager::sweepOrphans(const OpenPaths& openPaths, fs::file_time_type writtenBefore) {
    std::set<std::string> known;
    std::set<std::string> unaccounted;
    bool momentsOfMissingSegments = false;
    try {
        hub_.sync([&](ostrel::MemoryStore& store) {
            settleRepairLeftovers(store);
            known = store.allSegmentPaths();
            unaccounted = store.unaccountedSegmentFiles();
            momentsOfMissingSegments = store.hasMomentsOfMissingSegments();
        });
    } catch (...) {
        // Without the recorded paths every file would look like an orphan.
        logFailure("Reading the segment paths");
        return;
    }
    const fs::path frames = hub_.framesDirectory();
    const fs::path segments = hub_.segmentsDirectory();

    std::error_code walkError;
    for (auto item = fs::recursive_directory_iterator(segments, walkError);
         !walkError && item != fs::recursive_directory_iterator(); item.increment(walkError)) {
        std::error_code ignored;
        if (item->is_symlink(ignored) || !item->is_regular_file(ignored)) {
            continue;
        }
        // No rewrite runs while the clean-up does: an unfinished file is one a crash cut short.
        if (item->path().string().ends_with(partialSuffix)) {
            fs::remove(item->path(), ignored);
            continue;
        }
        // A moment that names a segment without a row may name any file no row knows: none is a
        // leftover until a repair's leftovers are settled.
        if (momentsOfMissingSegments || item->path().extension() != ".mp4") {
            continue;
        }
        const std::string relative = item->path().lexically_relative(frames).generic_string();
        if (known.contains(relative) || unaccounted.contains(relative) || openPaths.contains(relative)) {
            continue;
        }
        std::error_code dateError;
        const fs::file_time_type modified = item->last_write_time(dateError);
        // A younger file may belong to a segment whose row is not written yet.
        if (!dateError && modified < writtenBefore) {
            fs::remove(item->path(), ignored);
        }
    }

    std::set<std::string> missing;
    for (const std::string& path : known) {
        std::error_code ignored;
        const std::optional<fs::path> file = segmentFile(path);
        if (file && !fs::exists(*file, ignored) && !ignored && !openPaths.contains(path)) {
            missing.insert(path);
        }
    }
    if (!missing.empty()) {
        std::vector<ostrel::SegmentRecord> closed;
        try {
            closed = hub_.readSync([](ostrel::MemoryStore& store) { return store.oldestSegments(1000000); });
        } catch (...) {
            logFailure("Reading the closed segments");
        }
        for (const ostrel::SegmentRecord& segment : closed) {
            if (missing.contains(segment.path)) {
                deleteSegment(segment);
            }
        }
    }

    std::error_code listError;
    for (const fs::directory_entry& day : fs::directory_iterator(segments, listError)) {
        std::error_code ignored;
        if (day.is_symlink(ignored) || !day.is_directory(ignored)) {
            continue;
        }
        // A young folder may have been made for a segment whose file is not there yet.
        std::error_code dateError;
        const fs::file_time_type modified = day.last_write_time(dateError);
        if (!dateError && modified < writtenBefore && fs::is_empty(day.path(), ignored) && !ignored) {
            fs::remove(day.path(), ignored);
        }
    }
}

} // namespace vesperline
