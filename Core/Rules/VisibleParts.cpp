#include "Rules/VisibleParts.h"

#include <algorithm>

namespace ostrel::VisibleParts {
namespace {

// More pieces than this of one window's visible part are not worth telling apart: it is blanked whole.
constexpr std::size_t maxVisiblePieces = 64;

// The windows in front of a window to hide that were surely in front of it while the picture was
// taken. The picture is taken between two reads of the window list: the previous list was read
// before it (right before it, where the stream announces its pictures), the current one after it.
// Neither alone tells where the windows stood at the instant of the picture: a window raised just
// after it is in front in the current list while the picture still shows the window behind it. A
// front window that stands in the same place in both lists was in front of the window to hide when
// the picture was taken (what is in front does not leave and come back unseen in between), so its
// pixels are kept: a window brought to the front before the list that precedes the picture is
// whole. Every other front window, just raised, moved or gone, leaves the part it may hide
// uncertain, and that part is blanked: no pixel of the window to hide is stored, while the fronts
// that did not change keep their pixels whatever changed elsewhere.
std::vector<Rect> stableCovers(const ScreenWindow& window, const ScreenWindow* before) {
    if (!before) {
        return {};
    }
    std::vector<Rect> earlier = before->coveringFrames;
    std::vector<Rect> stable;
    for (const Rect& cover : window.coveringFrames) {
        if (const auto found = std::find(earlier.begin(), earlier.end(), cover); found != earlier.end()) {
            stable.push_back(cover);
            earlier.erase(found);
        }
    }
    return stable;
}

} // namespace

std::vector<Rect> of(const Rect& area, const ScreenWindow& window, const ScreenWindow* before,
                     double padding) {
    std::vector<Rect> pieces{area};
    for (const Rect& cover : stableCovers(window, before)) {
        const Rect hole = cover.insetBy(padding, padding);
        std::vector<Rect> rest;
        for (const Rect& piece : pieces) {
            const std::vector<Rect> left = piece.subtracting(hole);
            rest.insert(rest.end(), left.begin(), left.end());
        }
        pieces = std::move(rest);
        if (pieces.size() > maxVisiblePieces) {
            return {area};
        }
    }
    return pieces;
}

} // namespace ostrel::VisibleParts
