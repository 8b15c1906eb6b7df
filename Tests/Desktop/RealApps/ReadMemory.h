#pragma once

#include "Search/SearchQuery.h"
#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"
#include "Support/Time.h"

#include <exception>
#include <filesystem>
#include <string>

namespace vesperline::desktoptest {

// What `body` reads from the memory in the data folder `data`, opened read-only beside the running
// application, or `fallback` while it cannot be opened yet.
template <typename Value, typename Read>
Value readMemory(const std::filesystem::path& data, Read body, Value fallback) {
    try {
        ostrel::MemoryStore store(ostrel::OstrelPaths::databaseURL(data), true);
        return body(store);
    } catch (const std::exception&) {
        return fallback; // not there yet
    }
}

// Whether the app's own search finds `word` among the moments in the data folder `data`.
inline bool memoryFinds(const std::filesystem::path& data, const std::string& word) {
    return readMemory(
        data,
        [&](ostrel::MemoryStore& store) {
            return !store
                        .search(ostrel::SearchQuery(word, std::nullopt, std::nullopt, {}, 10,
                                                    ostrel::SearchQuery::Sort::newest),
                                ostrel::currentTime())
                        .empty();
        },
        false);
}

} // namespace vesperline::desktoptest
