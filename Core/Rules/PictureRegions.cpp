#include "Rules/PictureRegions.h"

namespace ostrel::PictureRegions {

namespace {

// Past this many pieces the remainder is taken whole.
constexpr std::size_t maximumPieces = 256;

} // namespace

std::vector<Rect> relative(const std::vector<Rect>& rects, double width, double height) {
    if (!(width > 0) || !(height > 0)) {
        return {};
    }
    std::vector<Rect> result;
    result.reserve(rects.size());
    for (const Rect& rect : rects) {
        result.push_back({rect.x / width, rect.y / height, rect.width / width, rect.height / height});
    }
    return result;
}

std::vector<Rect> outside(const Rect& area, const std::vector<Rect>& readable) {
    std::vector<Rect> pieces = area.isEmpty() ? std::vector<Rect>{} : std::vector<Rect>{area};
    for (const Rect& hole : readable) {
        std::vector<Rect> rest;
        for (const Rect& piece : pieces) {
            const std::vector<Rect> left = piece.subtracting(hole);
            rest.insert(rest.end(), left.begin(), left.end());
        }
        if (rest.size() > maximumPieces) {
            return {area};
        }
        pieces = std::move(rest);
    }
    return pieces;
}

bool takesPart(const std::vector<Rect>& shown, const std::vector<Rect>& blanks, double minimumWidth,
               double minimumHeight) {
    for (const Rect& part : shown) {
        for (const Rect& blank : blanks) {
            const Rect taken = part.intersection(blank);
            if (!taken.isEmpty() && taken.width >= minimumWidth && taken.height >= minimumHeight) {
                return true;
            }
        }
    }
    return false;
}

} // namespace ostrel::PictureRegions
