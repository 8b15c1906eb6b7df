#include "Store/PendingDeletions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace vesperline::PendingDeletions {
namespace {

using Range = std::pair<ostrel::Time, ostrel::Time>;

// The `meta` key of the remembered ranges: a JSON list of [from, to] pairs.
constexpr const char* metaKey = "pending_deletions";

std::vector<Range> remembered(ostrel::MemoryStore& store) {
    std::vector<Range> ranges;
    const nlohmann::json list =
        nlohmann::json::parse(store.metaValue(metaKey).value_or("[]"), nullptr, false);
    if (!list.is_array()) {
        return ranges;
    }
    for (const nlohmann::json& range : list) {
        if (range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number()) {
            ranges.emplace_back(range[0].get<double>(), range[1].get<double>());
        }
    }
    return ranges;
}

void keep(ostrel::MemoryStore& store, const std::vector<Range>& ranges) {
    if (ranges.empty()) {
        store.setMetaValue(metaKey, std::nullopt);
        return;
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [from, to] : ranges) {
        list.push_back({from, to});
    }
    store.setMetaValue(metaKey, list.dump());
}

} // namespace

void remember(ostrel::MemoryStore& store, ostrel::Time from, ostrel::Time to) {
    // Commits are otherwise synced only at checkpoints; this one must survive a power cut.
    struct SyncedCommits {
        ostrel::SQLiteDatabase& db;
        explicit SyncedCommits(ostrel::SQLiteDatabase& database) : db(database) {
            db.execute("PRAGMA synchronous = FULL;");
        }
        ~SyncedCommits() {
            try {
                db.execute("PRAGMA synchronous = NORMAL;");
            } catch (...) {
                // The connection keeps syncing every commit: slower, never less safe.
            }
        }
    } synced(store.db());
    store.db().transaction([&] {
        std::vector<Range> ranges = remembered(store);
        ranges.emplace_back(from, to);
        keep(store, ranges);
    });
}

ostrel::MemoryStore::DeletionResult deleteRange(ostrel::MemoryStore& store, ostrel::Time from,
                                                ostrel::Time to) {
    return store.db().transaction([&] {
        ostrel::MemoryStore::DeletionResult result = store.deleteRange(from, to);
        std::vector<Range> ranges = remembered(store);
        // One remembered entry per request: the same range confirmed twice is deleted twice.
        if (const auto done = std::find(ranges.begin(), ranges.end(), Range(from, to));
            done != ranges.end()) {
            ranges.erase(done);
            keep(store, ranges);
        }
        return result;
    });
}

std::size_t finish(ostrel::MemoryStore& store) {
    const std::vector<Range> ranges = remembered(store);
    for (const auto& [from, to] : ranges) {
        deleteRange(store, from, to);
    }
    return ranges.size();
}

} // namespace vesperline::PendingDeletions
