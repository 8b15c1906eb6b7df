/*
 * Keeps requested deletions in the store's meta values, so that a deletion interrupted before its
 * commit can be carried out later by finish(). remember() appends a time range or a list of moment
 * ids in a transaction committed with full sync. deleteRange() and deleteMoments() delete and drop
 * one matching remembered entry in the same transaction. Because an entry stays listed until its
 * delete commits, a deletion remembered before it runs is replayed by finish() if it did not
 * complete.
 */
#include "Store/PendingDeletions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace vesperline::PendingDeletions {
namespace {

using Range = std::pair<ostrel::Time, ostrel::Time>;
using Moments = std::vector<std::int64_t>;

// The `meta` keys of the remembered deletions: a JSON list of [from, to] pairs, and a JSON list of
// lists of moment ids.
constexpr const char* rangesKey = "pending_deletions";
constexpr const char* momentsKey = "pending_moment_deletions";

nlohmann::json rememberedList(ostrel::MemoryStore& store, const char* key) {
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // array, so missing or damaged meta reads as an empty list.
    nlohmann::json list = nlohmann::json::parse(store.metaValue(key).value_or("[]"), nullptr, false);
    return list.is_array() ? list : nlohmann::json::array();
}

void keepList(ostrel::MemoryStore& store, const char* key, const nlohmann::json& list) {
    // An empty list is written as no value instead of as "[]".
    store.setMetaValue(key, list.empty() ? std::nullopt : std::optional<std::string>(list.dump()));
}

std::vector<Range> remembered(ostrel::MemoryStore& store) {
    std::vector<Range> ranges;
    for (const nlohmann::json& range : rememberedList(store, rangesKey)) {
        // Other entries are skipped, for example [1.5, "x"], and they vanish from storage the next
        // time the list is written.
        if (range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number()) {
            ranges.emplace_back(range[0].get<double>(), range[1].get<double>());
        }
    }
    return ranges;
}

void keep(ostrel::MemoryStore& store, const std::vector<Range>& ranges) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [from, to] : ranges) {
        list.push_back({from, to});
    }
    keepList(store, rangesKey, list);
}

std::vector<Moments> rememberedMoments(ostrel::MemoryStore& store) {
    std::vector<Moments> lists;
    for (const nlohmann::json& ids : rememberedList(store, momentsKey)) {
        Moments moments;
        // A non-array entry still becomes an empty id list, so finish() counts it and passes it to
        // deleteMoments. Non-integer ids are dropped.
        if (ids.is_array()) {
            for (const nlohmann::json& id : ids) {
                if (id.is_number_integer()) {
                    moments.push_back(id.get<std::int64_t>());
                }
            }
        }
        lists.push_back(std::move(moments));
    }
    return lists;
}

// Commits are otherwise synced only at checkpoints; a remembered deletion must survive a power cut.
template <typename Body> void rememberDurably(ostrel::MemoryStore& store, Body body) {
    // Full sync holds only for the transaction below. The destructor restores normal sync even
    // when the body throws.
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
    store.db().transaction(body);
}

} // namespace

void remember(ostrel::MemoryStore& store, ostrel::Time from, ostrel::Time to) {
    rememberDurably(store, [&] {
        // The read, append and write happen inside one transaction, so concurrent appends on the
        // connection do not lose entries.
        std::vector<Range> ranges = remembered(store);
        ranges.emplace_back(from, to);
        keep(store, ranges);
    });
}

void remember(ostrel::MemoryStore& store, const std::vector<std::int64_t>& ids) {
    rememberDurably(store, [&] {
        nlohmann::json lists = rememberedList(store, momentsKey);
        lists.push_back(ids);
        keepList(store, momentsKey, lists);
    });
}

ostrel::MemoryStore::DeletionResult deleteMoments(ostrel::MemoryStore& store,
                                                  const std::vector<std::int64_t>& ids) {
    return store.db().transaction([&] {
        // The deletion and the removal of its remembered entry commit together, so an interruption
        // leaves both undone or both done.
        ostrel::MemoryStore::DeletionResult result = store.deleteFrames(ids);
        std::vector<Moments> lists = rememberedMoments(store);
        // A match needs the same ids in the same order, and only the first match is removed. Ids
        // never remembered are deleted without touching the meta value.
        if (const auto done = std::find(lists.begin(), lists.end(), ids); done != lists.end()) {
            lists.erase(done);
            keepList(store, momentsKey, nlohmann::json(lists));
        }
        return result;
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
    // Each entry is read once up front, and every deleteRange removes one matching entry. Example:
    // two ranges and one id list give a count of 3, and ranges run before id lists.
    const std::vector<Range> ranges = remembered(store);
    for (const auto& [from, to] : ranges) {
        deleteRange(store, from, to);
    }
    const std::vector<Moments> lists = rememberedMoments(store);
    for (const Moments& ids : lists) {
        deleteMoments(store, ids);
    }
    return ranges.size() + lists.size();
}

} // namespace vesperline::PendingDeletions
