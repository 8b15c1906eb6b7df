#pragma once

#include "Rules/PrivacySettings.h"
#include "Rules/ScreenWindow.h"
#include "Rules/WindowFacts.h"
#include "Support/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::WindowPrivacy {

// How a window may appear in a stored frame; every verdict but `allow` means it must be hidden.
// `unknownBrowser`: a browser whose private windows cannot be told from its other ones. `unknown`: what
// the window shows could not be established.
enum class Verdict { allow, excludedApp, excludedSite, privateWindow, secure, unknownBrowser, unknown };

constexpr bool needsMask(Verdict verdict) {
    return verdict != Verdict::allow;
}

using VerdictMap = std::unordered_map<std::uint32_t, Verdict>;

// The outcome of the privacy step for one frame: store it with these masks (possibly none), or skip it.
struct Decision {
    // Absent: skip the frame.
    std::optional<std::vector<Rect>> masks;

    static Decision capture(std::vector<Rect> masks) { return {std::move(masks)}; }
    static Decision skip() { return {}; }
    bool isSkip() const { return !masks; }

    bool operator==(const Decision&) const = default;
};

// The verdict for one window from what is known of it. Where several reasons hide it, the first of
// secure, excluded application, private window or browser whose private windows cannot be told apart,
// excluded site, unknown names it. With `skipPrivateWindows` off no window is private. A browser
// window must be known not to be private (where private windows are skipped) and, while any site is
// excluded, to show a page with an address; otherwise it is `unknown`.
Verdict verdict(const WindowFacts& facts, const PrivacySettings& settings);

// Verdicts for every window of `windows`. A window without a verdict of its own is `unknown`, with one
// exception: a transient window (a sheet or dialog its application declares as belonging to another
// window) that lies wholly inside its owner, of the same process, takes its owner's verdict.
VerdictMap verdicts(const std::vector<ScreenWindow>& windows, const VerdictMap& known);

// Frames of the windows to hide that meet the display, by window number. A window without a verdict is
// hidden too.
std::unordered_map<std::uint32_t, Rect> maskedFrames(const std::vector<ScreenWindow>& windows,
                                                     const VerdictMap& verdicts, const Rect& display);

// Mask rectangles in display-relative units (0 to 1, origin top left), sorted top to bottom, then left
// to right: what shows of each window to hide, grown by `padding` points. A window in front of it
// (one of its covering frames, shrunk by `padding`) keeps its picture when it stood there in the
// previous list (read before the picture) too; the part of one that came, moved or went since is
// blanked. Absent (do not store the frame) when a window to hide appeared, moved or closed since the
// previous list, when there is no previous list to compare with, or when the display or padding
// cannot be measured.
std::optional<std::vector<Rect>> masks(const std::optional<std::vector<ScreenWindow>>& previous,
                                       const std::vector<ScreenWindow>& current, const VerdictMap& verdicts,
                                       const Rect& display, double padding);

} // namespace ostrel::WindowPrivacy
