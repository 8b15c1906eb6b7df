/*
 * Keeps one flag per tile, row by row, for a grid that has as many columns and rows as the picture
 * needs, counting a partial tile at an edge as a whole one. Every rectangle is clipped to the
 * picture and turned into a span of columns and rows before tiles are marked or measured. Edge
 * tiles are cut to the picture, so the marked areas of all tiles add up to exactly width times
 * height. Masks of different sizes cannot be lined up tile for tile, so combining them marks
 * everything.
 */
#include "Rules/TileMask.h"

#include "Rules/PictureTiles.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

// Ceiling division: a trailing partial tile counts as one more column or row, and zero pixels give
// zero tiles.
int tilesAlong(int pixels) {
    return (pixels + PictureTiles::tileSize - 1) / PictureTiles::tileSize;
}

} // namespace

// Negative sizes clamp to zero, which gives an empty grid whose markedShare is 1.
TileMask::TileMask(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), columns_(tilesAlong(width_)),
      marked_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(tilesAlong(height_)), false) {}

TileMask::Span TileMask::span(const Rect& rect) const {
    const Rect inside = rect.intersection({0, 0, double(width_), double(height_)});
    if (inside.isEmpty()) {
        return {};
    }
    constexpr double size = PictureTiles::tileSize;
    // Flooring the start and ceiling the end take in every tile the rectangle touches even in
    // part. An end that lies exactly on a tile boundary stops before the next tile.
    return {static_cast<int>(std::floor(inside.minX() / size)),
            static_cast<int>(std::ceil(inside.maxX() / size)),
            static_cast<int>(std::floor(inside.minY() / size)),
            static_cast<int>(std::ceil(inside.maxY() / size))};
}

Rect TileMask::tile(int column, int row) const {
    constexpr int size = PictureTiles::tileSize;
    return {double(column * size), double(row * size), double(std::min(size, width_ - column * size)),
            double(std::min(size, height_ - row * size))};
}

// Nothing checks the bounds here: the column and row must lie inside the grid.
void TileMask::mark(int column, int row) {
    marked_[static_cast<std::size_t>(row) * columns_ + column] = true;
}

void TileMask::mark(const Rect& rect) {
    const Span tiles = span(rect);
    for (int row = tiles.firstRow; row < tiles.endRow; ++row) {
        for (int column = tiles.firstColumn; column < tiles.endColumn; ++column) {
            mark(column, row);
        }
    }
}

void TileMask::markAll() {
    std::fill(marked_.begin(), marked_.end(), true);
}

void TileMask::add(const TileMask& other) {
    // A size mismatch errs toward hiding more, never less.
    if (!other.fits(width_, height_)) {
        markAll();
        return;
    }
    for (std::size_t index = 0; index < marked_.size(); ++index) {
        if (other.marked_[index]) {
            marked_[index] = true;
        }
    }
}

bool TileMask::addBelow(const TileMask& other, double share) {
    // Works on a copy, so a refused addition leaves this mask as it was.
    TileMask together = *this;
    together.add(other);
    if (together.markedShare() >= share) {
        return false;
    }
    *this = std::move(together);
    return true;
}

double TileMask::areaOutside(const Rect& rect) const {
    const Span tiles = span(rect);
    double area = 0;
    for (int row = tiles.firstRow; row < tiles.endRow; ++row) {
        for (int column = tiles.firstColumn; column < tiles.endColumn; ++column) {
            if (!marked_[static_cast<std::size_t>(row) * columns_ + column]) {
                // Each tile lies inside the picture, so cutting it with the unclipped rectangle
                // gives the same area as cutting it with the clipped one.
                const Rect part = rect.intersection(tile(column, row));
                area += part.width * part.height;
            }
        }
    }
    return area;
}

double TileMask::markedShare() const {
    if (marked_.empty()) {
        return 1.0;
    }
    double area = 0;
    for (std::size_t index = 0; index < marked_.size(); ++index) {
        if (marked_[index]) {
            const Rect part = tile(static_cast<int>(index % columns_), static_cast<int>(index / columns_));
            area += part.width * part.height;
        }
    }
    // A non-empty grid means both sizes are positive, so this never divides by zero.
    return area / (static_cast<double>(width_) * height_);
}

} // namespace ostrel
