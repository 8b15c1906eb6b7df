#pragma once

#include "Support/Rect.h"

#include <vector>

namespace ostrel {

// Which tiles of a picture (squares of `PictureTiles::tileSize` pixels) something touched: where a
// picture differs from another, or where the screen changed since it was last looked at.
class TileMask {
  public:
    // A mask of no picture: it fits none and marks nothing.
    TileMask() = default;
    // A mask of a `width` x `height` picture with no tile marked.
    TileMask(int width, int height);

    bool fits(int width, int height) const { return width_ == width && height_ == height; }

    // Marks the tiles `rect`, in pixels of the picture, touches; what lies outside the picture is left.
    void mark(const Rect& rect);
    void markAll();
    void mark(int column, int row);
    // Marks what `other` marks; everything when it is of a picture of another size.
    void add(const TileMask& other);
    // Marks what `other` marks unless the marked share would reach `share`; whether it did.
    bool addBelow(const TileMask& other, double share);

    // The pixels of `rect` that lie in the picture on tiles not marked.
    double areaOutside(const Rect& rect) const;
    // The share of the picture's area, 0 to 1, on marked tiles; 1 for a mask of no picture.
    double markedShare() const;

  private:
    // The tiles `rect` touches, clipped to the picture: columns and rows from the first to before the
    // last; an empty span when it lies outside.
    struct Span {
        int firstColumn = 0;
        int endColumn = 0;
        int firstRow = 0;
        int endRow = 0;
    };
    Span span(const Rect& rect) const;
    // The pixels of the tile, cut to the picture at its right and bottom edges.
    Rect tile(int column, int row) const;

    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    std::vector<bool> marked_; // row by row
};

} // namespace ostrel
