#include "Rules/WindowPrivacy.h"

#include "Rules/PrivacyRules.h"
#include "Rules/VisibleParts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace ostrel::WindowPrivacy {
namespace {

// The windows to hide, by number, in the order of the window list; a later window with the same
// number replaces an earlier one.
using MaskedList = std::vector<std::pair<std::uint32_t, const ScreenWindow*>>;

// Whether two rectangles overlap or touch along an edge. A window to hide that only touches the
// display counts, so it takes part in the stability check (and its padding reaches into the display):
// a frame is rather skipped than stored next to a window that moved unseen.
bool meets(const Rect& a, const Rect& b) {
    return std::max(a.minX(), b.minX()) <= std::min(a.maxX(), b.maxX()) &&
           std::max(a.minY(), b.minY()) <= std::min(a.maxY(), b.maxY());
}

MaskedList maskedList(const std::vector<ScreenWindow>& windows, const VerdictMap& verdicts,
                      const Rect& display) {
    MaskedList masked;
    for (const ScreenWindow& window : windows) {
        const auto verdict = verdicts.find(window.id);
        if (verdict != verdicts.end() && !needsMask(verdict->second)) {
            continue;
        }
        if (!meets(window.frame, display)) {
            continue;
        }
        const auto existing = std::find_if(masked.begin(), masked.end(),
                                           [&](const auto& entry) { return entry.first == window.id; });
        if (existing != masked.end()) {
            existing->second = &window;
        } else {
            masked.emplace_back(window.id, &window);
        }
    }
    return masked;
}

const ScreenWindow* firstWindow(const std::vector<ScreenWindow>& windows, std::uint32_t id) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [id](const ScreenWindow& window) { return window.id == id; });
    return found == windows.end() ? nullptr : &*found;
}

// Every window to hide, now or in the previous frame, must be where it was: otherwise the masks of
// this frame may miss the window's current position.
bool windowsToHideStayed(const std::vector<ScreenWindow>& previous, const MaskedList& previousMasked,
                         const std::vector<ScreenWindow>& current, const MaskedList& currentMasked) {
    std::set<std::uint32_t> ids;
    for (const auto& [id, window] : previousMasked) {
        ids.insert(id);
    }
    for (const auto& [id, window] : currentMasked) {
        ids.insert(id);
    }
    return std::all_of(ids.begin(), ids.end(), [&](std::uint32_t id) {
        const ScreenWindow* before = firstWindow(previous, id);
        const ScreenWindow* now = firstWindow(current, id);
        return before && now && before->frame == now->frame;
    });
}

// What shows of a window to hide, grown by `padding`, on the display.
std::vector<Rect> visibleParts(const ScreenWindow& window, const ScreenWindow* before, const Rect& display,
                               double padding) {
    return VisibleParts::of(window.frame.insetBy(-padding, -padding).intersection(display), window, before,
                            padding);
}

} // namespace

Verdict verdict(const WindowFacts& facts, const PrivacySettings& settings) {
    if (facts.secure) {
        return Verdict::secure;
    }
    if (PrivacyRules::isExcludedApp(facts.appID, facts.otherIDs, settings.excludedApps)) {
        return Verdict::excludedApp;
    }
    // A browser the user records anyway has no marker to wait for.
    const bool markerMatters =
        facts.browser && settings.skipPrivateWindows &&
        (facts.markerKnown ||
         !PrivacyRules::isExcludedApp(facts.appID, facts.otherIDs, settings.browsersRecordedAnyway));
    if (settings.skipPrivateWindows &&
        (facts.privateMarker == true || PrivacyRules::isPrivateWindowTitle(facts.title))) {
        return Verdict::privateWindow;
    }
    if (markerMatters && !facts.markerKnown) {
        return Verdict::unknownBrowser;
    }
    if (PrivacyRules::matchesExcludedSite(facts.url, facts.title, settings.excludedSites)) {
        return Verdict::excludedSite;
    }
    if (!facts.browser) {
        return Verdict::allow;
    }
    if (markerMatters && !facts.privateMarker) {
        return Verdict::unknown;
    }
    if (!facts.url && !settings.excludedSites.empty()) {
        return Verdict::unknown;
    }
    return Verdict::allow;
}

VerdictMap verdicts(const std::vector<ScreenWindow>& windows, const VerdictMap& known) {
    VerdictMap result;
    for (const ScreenWindow& window : windows) {
        Verdict verdict = Verdict::unknown;
        if (const auto own = known.find(window.id); own != known.end()) {
            verdict = own->second;
        } else if (window.transientFor && *window.transientFor != window.id) {
            // A browser's windows of one process may show private and ordinary pages side by side, at
            // the same place: a window nobody could judge never takes another's verdict for lying
            // inside it. Only a window that its application itself ties to its owner follows it: a
            // browser opens a page's dialogs and sheets for the window of that page, so they show what
            // the owner may show. It must lie inside its owner too, so a window that only claims an
            // owner cannot carry an allowed verdict across the screen.
            for (const ScreenWindow& owner : windows) {
                if (owner.id != *window.transientFor || owner.pid != window.pid ||
                    !owner.frame.contains(window.frame)) {
                    continue;
                }
                if (const auto judged = known.find(owner.id); judged != known.end()) {
                    verdict = judged->second;
                    break;
                }
            }
        }
        result[window.id] = verdict;
    }
    return result;
}

std::unordered_map<std::uint32_t, Rect> maskedFrames(const std::vector<ScreenWindow>& windows,
                                                     const VerdictMap& verdicts, const Rect& display) {
    std::unordered_map<std::uint32_t, Rect> frames;
    for (const auto& [id, window] : maskedList(windows, verdicts, display)) {
        frames.emplace(id, window->frame);
    }
    return frames;
}

std::optional<std::vector<Rect>> masks(const std::optional<std::vector<ScreenWindow>>& previous,
                                       const std::vector<ScreenWindow>& current, const VerdictMap& verdicts,
                                       const Rect& display, double padding) {
    const MaskedList currentMasked = maskedList(current, verdicts, display);
    if (!previous) {
        if (currentMasked.empty()) {
            return std::vector<Rect>{};
        }
        return std::nullopt;
    }
    const MaskedList previousMasked = maskedList(*previous, verdicts, display);
    if (currentMasked.empty() && previousMasked.empty()) {
        return std::vector<Rect>{};
    }
    if (!windowsToHideStayed(*previous, previousMasked, current, currentMasked)) {
        return std::nullopt;
    }
    if (!(display.width > 0) || !(display.height > 0) || std::isnan(padding)) {
        return std::nullopt;
    }

    std::vector<Rect> rects;
    for (const auto& [id, window] : currentMasked) {
        for (const Rect& visible : visibleParts(*window, firstWindow(*previous, id), display, padding)) {
            if (visible.isEmpty()) {
                continue;
            }
            rects.push_back({(visible.minX() - display.minX()) / display.width,
                             (visible.minY() - display.minY()) / display.height,
                             visible.width / display.width, visible.height / display.height});
        }
    }
    std::stable_sort(rects.begin(), rects.end(),
                     [](const Rect& a, const Rect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return rects;
}

} // namespace ostrel::WindowPrivacy
