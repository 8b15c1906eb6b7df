#include "Capture/AccessibleWindowMatch.h"

#include <cmath>
#include <set>

namespace vesperline::AccessibleWindowMatch {

namespace {

bool framesAgree(const ostrel::Rect& a, const ostrel::Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

} // namespace

bool titlesAgree(const std::optional<std::string>& listed, const std::optional<std::string>& accessible) {
    const std::string shown = listed.value_or("");
    const std::string named = accessible.value_or("");
    if (named == shown) {
        return true;
    }
    return !shown.empty() && named.size() > shown.size() && named.compare(0, shown.size(), shown) == 0 &&
           named[shown.size()] == ' ';
}

std::map<std::uint32_t, std::size_t> match(const std::vector<ostrel::ScreenWindow>& listed,
                                           const std::vector<AXWindow>& accessible, double tolerance) {
    // Both ways: the accessible windows each listed window agrees with, and the other way round.
    std::map<std::uint32_t, std::set<std::size_t>> byListed;
    std::map<std::size_t, std::set<std::uint32_t>> byAccessible;
    for (const ostrel::ScreenWindow& window : listed) {
        byListed[window.id];
        for (std::size_t i = 0; i < accessible.size(); ++i) {
            const AXWindow& candidate = accessible[i];
            if (candidate.frame && framesAgree(*candidate.frame, window.contentFrame(), tolerance) &&
                titlesAgree(window.title, candidate.title)) {
                byListed[window.id].insert(i);
                byAccessible[i].insert(window.id);
            }
        }
    }
    std::map<std::uint32_t, std::size_t> matches;
    for (const auto& [id, candidates] : byListed) {
        if (candidates.size() == 1 && byAccessible[*candidates.begin()].size() == 1) {
            matches.emplace(id, *candidates.begin());
        }
    }
    return matches;
}

} // namespace vesperline::AccessibleWindowMatch
