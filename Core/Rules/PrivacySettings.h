#pragma once

#include <set>
#include <string>
#include <vector>

namespace ostrel {

// The user's choices that decide which windows may be stored.
struct PrivacySettings {
    bool skipPrivateWindows = true;
    std::vector<std::string> excludedSites{};
    // Application ids never recorded.
    std::set<std::string> excludedApps{};
    // Browsers whose private windows cannot be told apart, recorded all the same at the user's word.
    std::set<std::string> browsersRecordedAnyway{};

    bool operator==(const PrivacySettings&) const = default;
};

} // namespace ostrel
