#pragma once

#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"

#include <exception>
#include <filesystem>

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

} // namespace vesperline::desktoptest
