#pragma once

#include "Rules/TileMask.h"
#include "Support/BGRAImage.h"

#include <cstdint>
#include <vector>

namespace ostrel {

// A picture cut into squares of `tileSize` pixels, each known by a hash of its pixels: what tells how
// much of one picture differs from another without keeping the other's pixels (a 1920 x 1080 picture
// is 8,160 hashes, 64 KiB).
struct PictureTiles {
    static constexpr int tileSize = 16;

    int width = 0;
    int height = 0;
    std::vector<std::uint64_t> hashes; // row by row; the last column and row may be cut short

    // The tiles of a picture; none for a view without pixels.
    static PictureTiles of(const BGRAImageView& picture);

    // The share of this picture's area, 0 to 1, whose tiles differ from `earlier`'s; 1 when the two
    // pictures differ in size or either has no pixels.
    double changedShare(const PictureTiles& earlier) const;
    // The tiles that differ from `earlier`'s; all when the two pictures differ in size or either has no
    // pixels.
    TileMask differing(const PictureTiles& earlier) const;

    // Of `parts` (in pixels of the pictures), what lies on tiles where `now`'s pixels differ from
    // `before`'s: each part cut to the runs of such tiles along each row of tiles. Parts that overlap
    // give pieces that overlap. `parts` as they are when the two differ in size or either has no pixels.
    static std::vector<Rect> differingParts(const BGRAImageView& now, const BGRAImageView& before,
                                            const std::vector<Rect>& parts);

    bool operator==(const PictureTiles&) const = default;
};

} // namespace ostrel
